#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One function per reader of outside input, each feeding arbitrary bytes to the program's own
// code. A reader's own errors (false results, Exception) are expected and caught here; anything
// else — a crash, another exception, undefined behaviour under the sanitizers — is a finding.
// The libFuzzer programs (scripts/fuzz) and the replay test of the normal build both call these.
void FuzzSRecords(const uint8_t* data, size_t size);
void FuzzIni(const uint8_t* data, size_t size);
void FuzzSettings(const uint8_t* data, size_t size);
void FuzzText(const uint8_t* data, size_t size);
void FuzzDecimalDecoder(const uint8_t* data, size_t size);
void FuzzBitDecoder(const uint8_t* data, size_t size);
void FuzzSplitFrame(const uint8_t* data, size_t size);
void FuzzRawFramer(const uint8_t* data, size_t size);
void FuzzInfoAnswer(const uint8_t* data, size_t size);
void FuzzTableText(const uint8_t* data, size_t size);
void FuzzFormatFloat(const uint8_t* data, size_t size);
void FuzzFormula(const uint8_t* data, size_t size);
void FuzzRtf(const uint8_t* data, size_t size);
void FuzzHidDescriptor(const uint8_t* data, size_t size);
void FuzzAvi(const uint8_t* data, size_t size);
void FuzzPicture(const uint8_t* data, size_t size);
void FuzzCalibration(const uint8_t* data, size_t size);
void FuzzTemplate(const uint8_t* data, size_t size);
void FuzzScenario(const uint8_t* data, size_t size);
void FuzzExperiments(const uint8_t* data, size_t size);

struct tFuzzTarget {
    const char* Name; // also the folder of its seeds (fuzz/corpus/<Name>) and regressions
    void (*Run)(const uint8_t* data, size_t size);
};
const std::vector<tFuzzTarget>& FuzzTargets();
