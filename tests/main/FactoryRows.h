#pragma once
// Every model code the window factory opens, as the rows of parametrised tests, and the hub each
// row's window is opened on: the plain hub with the one sensor, or the hub and sensor the row
// needs beyond it.
#include "main/PeriodRunKit.h"
#include "hubsim/ModelTables.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace factoryrows {

// What a run of the row's window plots over time, which decides how a test judges it.
enum class eJudge { Span, Groups, Blocks, Sweep, Count, Starts };

// How the hub and its sensor differ from the plain ones.
enum class eSetup {
    Plain,
    OtherHub,   // a hub not named as the acquisition hub: D657 opens its own window there
    DottedDate, // N065 of the newer firmware, a calibrated sensor
    Balanced,   // N065 of the older firmware, its balance done
    Hardware,   // the multi-sensor device with its hardware sensors, Q717 active
};

struct tRow {
    const char* Code;
    const char* Class;
    eJudge Judge = eJudge::Span;
    const char* Series = "Line0"; // the series that plots the run
    eSetup Setup = eSetup::Plain;
    const char* Name = nullptr;   // the row's name where the code is not one
};

using J = eJudge;
using S = eSetup;

// Every code the window factory opens, aliases included; the acquisition codes behind the hub of
// that name (the simulated hub's own), D657 also behind another; N065 of both firmware generations;
// the multi-sensor device bare and with its hardware sensors; a code the factory does not know.
// Every row runs. The turbidity sensor whose date has no point runs only once balanced (also when
// it answers everything): its sensor is balanced already.
inline const tRow kRows[] = {
    {"Q717", "TfmQ717"},
    {"Q713", "TfmQ713"},
    {"R756", "TfmR756"},
    {"R757", "TfmR757"},
    {"R753", "TfmR753"},
    {"D757", "TfmD757"},
    {"W757", "TfmW757"},
    {"V253", "TfmDatSensor"},
    {"R973", "TfmR973"},
    {"V973", "TfmV9X3"},
    {"V933", "TfmV9X3"},
    {"ZZ57", "TfmMeasureMDI", J::Starts},
    {"ZZ57", "TfmQ717", J::Span, "Line0", S::Hardware, "ZZ57_HardwareQ717"},
    {"Z973", "TfmZ973"},
    {"J057", "TfmJ057"},
    {"L357", "TfmL357"},
    {"V677", "TfmV6XX"},
    {"V673", "TfmV6XX"},
    {"V697", "TfmV6XX"},
    {"V693", "TfmV6XX"},
    {"V676", "TfmV6XX"},
    {"V678", "TfmV6XX"},
    {"V637", "TfmV6XX"},
    {"V633", "TfmV6XX"},
    {"N065", "TfmN065", J::Span, "Line0", S::Balanced},
    {"N065", "TfmN68X", J::Span, "Line0", S::DottedDate, "N065_DottedDate"},
    {"V333", "TfmV333", J::Span, "LineX"},
    {"Z353", "TfmZ353"},
    {"J857", "TfmJ857V2", J::Sweep},
    {"Z357", "TfmZ357"},
    {"Z757", "TfmZ757"},
    {"J657", "TfmJ657"},
    {"R957", "TfmR957"},
    {"Y757", "TfmY757"},
    {"FQ57", "TfmFQ57", J::Span, "LineX"},
    {"D687", "TfmD687", J::Span, "LineX"},
    {"D637", "TfmD687", J::Span, "LineX"},
    {"D683", "TfmD687", J::Span, "LineX"},
    {"D677", "TfmD687", J::Span, "LineX"},
    {"D357", "TfmD357"},
    {"D353", "TfmD357"},
    {"G753", "TfmG753"},
    {"L757", "TfmG753"},
    {"S357", "TfmS357"},
    {"S657", "TfmS357"},
    {"S757", "TfmS357"},
    {"S957", "TfmS957", J::Groups},
    {"S857", "TfmS857"},
    {"S877", "TfmS857"},
    {"S837", "TfmS857"},
    {"S853", "TfmS853"},
    {"Q657", "TfmQ657", J::Groups},
    {"R657", "TfmR657"},
    {"H755", "TfmH755"},
    {"G757", "TfmG757"},
    {"N757", "TfmN757"},
    {"N759", "TfmN757"},
    {"N756", "TfmN756"},
    {"N777", "TfmN777"},
    {"N779", "TfmN777"},
    {"J757", "TfmJ757", J::Count},
    {"J357", "TfmJ357"},
    {"V657", "TfmV657"},
    {"V857", "TfmV657"},
    {"V653", "TfmV653"},
    {"R357", "TfmR357"},
    {"D957", "TfmD957"},
    {"V957", "TfmV957"},
    {"V997", "TfmV997"},
    {"J853", "TfmJ853", J::Sweep},
    {"J873", "TfmJ853", J::Sweep},
    {"J833", "TfmJ833", J::Sweep},
    {"O757", "TfmO757", J::Sweep},
    {"E757", "TfmE757", J::Blocks, "LineP"},
    {"Q053", "TfmQ053"},
    {"Q057", "TfmQ057"},
    {"Q059", "TfmQ057"},
    {"R057", "TfmR057"},
    {"S977", "TfmS977", J::Span, "LineX"},
    {"O753", "TfmV353", J::Sweep},
    {"O357", "TfmV353", J::Sweep},
    {"O353", "TfmV353", J::Sweep},
    {"V357", "TfmV353", J::Sweep},
    {"V353", "TfmV353", J::Sweep},
    {"D953", "TfmMagnetSensor"},
    {"D959", "TfmMagnetSensor"},
    {"D956", "TfmMagnetSensor"},
    {"D687-1", "TfmDatAMeasureMDI", J::Span, "Line0", S::Plain, "D687_1"},
    {"D687-2", "TfmDatAMeasureMDI", J::Span, "Line0", S::Plain, "D687_2"},
    {"D6871", "TfmDatAMeasureMDI"},
    {"D6872", "TfmDatAMeasureMDI"},
    {"S353", "TfmDatAMeasureMDI"},
    {"D657", "TfmDatAMeasureMDI"},
    {"D657", "TfmD657", J::Span, "Line0", S::OtherHub, "D657_OtherHub"},
    {"Q753", "TfmQ753"},
    {"N687", "TfmN68X"},
    {"N683", "TfmN68X"},
    {"N689", "TfmN68X"},
    {"N686", "TfmN68X"},
    {"N688", "TfmN688"},
    {"N682", "TfmN682"},
    {"Q857", "TfmQ857"},
    {"R077", "TfmR077"},
    {"X999", "TfmUnknown"},
};

inline std::string RowName(const ::testing::TestParamInfo<tRow>& info)
{
    return info.param.Name ? info.param.Name : info.param.Code;
}

inline void PrintTo(const tRow& row, std::ostream* out)
{
    *out << row.Code << " (" << row.Class << ")";
}

class tFactoryRowFixture : public tPeriodRunFixture, public ::testing::WithParamInterface<tRow> {
protected:
    // The row's hub with its one sensor, which `sensor` makes behave as the test needs before the
    // row gives it what its window needs.
    std::unique_ptr<TfmMain> OpenRow(const tRow& row, const std::function<void(hubsim::tPortConfig&)>& sensor)
    {
        const auto setup = [&row, &sensor](hubsim::tPortConfig& port) {
            if (sensor)
                sensor(port);
            if (row.Setup == S::DottedDate) {
                port.Date = "01.09.2020";
                port.Calibrated = true;
                hubsim::ApplyCalibratedDefaults(port);
            } else if (row.Setup == S::Balanced) {
                EXPECT_TRUE(hubsim::AddKeyEntry(port, "READY", "2"));
            } else if (row.Setup == S::Hardware) {
                port.HardwareSensors = {"Q717", "D357"};
                port.ActiveHardwareSensor = 0;
            }
        };
        if (row.Setup != S::OtherHub)
            return OpenOne(row.Code, setup);
        // OpenOne names every hub as the acquisition hub; this one is named otherwise.
        Hubs.clear();
        hubsim::tHubConfig config = hubsim::MakeConfig({row.Code});
        config.Name = "OtherHub";
        config.FramePeriodMs = 5;
        config.StreamLimitMs = kRunMs;
        setup(config.Ports[0]);
        auto main = ConnectTo({config});
        ShowConnected(*main);
        return main;
    }
};

} // namespace factoryrows
