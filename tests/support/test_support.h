// Shared test helpers.
#pragma once
#include <string>

extern "C++" {
// Puts the firmware's global state back to power-on: Model and Transmitter
// cleared with their defaults, Channels zeroed, and every module's reset
// hook called. Tests that run several scenarios in one process call it
// between them. Each module that keeps global state adds its reset here.
void TEST_ResetFirmware();

// Telemetry values, freshness bits and alarm state back to power-on, for
// tests that decode several packets in one process.
void TEST_ClearTelemetry();

// Path of a file in the source tree, e.g. TEST_SourcePath("filesystem/ruzu7z").
std::string TEST_SourcePath(const std::string &rel);
// A fresh, empty temporary directory (removed at process exit is not
// guaranteed; it lives under /tmp).
std::string TEST_TempDir();
}
