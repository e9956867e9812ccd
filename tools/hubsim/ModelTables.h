#pragma once
// Per-model answers of the simulated sensors: what each model code reports to the generic
// queries (caption, units, range, period limits), how it streams, and the model's own keys.

#include "hubsim/HubConfig.h"

namespace hubsim {

// Fills port's defaults from the table entry of port.Model (nothing for unknown codes).
void ApplyModelTable(tPortConfig& port);

// Adds one entry written "KEY[:q[:s]]=value" (a key) or "!COMMAND[:n]=text" (a command) to
// port. False when the sizes are not numbers.
bool AddKeyEntry(tPortConfig& port, const QByteArray& entry, const QByteArray& value);

// What a calibrated port has when its model table gives nothing: the converter constants
// (ADC_REF, ADC_DROP), a raw reading (RAW) and a base and a user table over the port's range.
// Entries the port already has stay as they are.
void ApplyCalibratedDefaults(tPortConfig& port);

// A table that maps the converter's whole code range linearly onto min..max.
tCalibrationTable LinearTable(const QByteArray& min, const QByteArray& max);

// Sets the port's measuring ranges from "low,high" pairs separated by blanks and makes range
// `active` the current one (its limits become the waveform's). False, and the port unchanged,
// for a pair that is no two numbers or an active index outside the list.
bool SetRanges(tPortConfig& port, const QByteArray& text, int active);

// True when the table knows the code.
bool IsKnownModel(const QByteArray& model);

} // namespace hubsim
