#pragma once
#include "processing/ChartPage.h"
#include "processing/ProcessVariables.h"

#include <QString>
#include <map>
#include <utility>
#include <vector>

class tMemTable;

// Where one chart's points come from: two columns of the table by field index, or, when the
// binding is incomplete, an X and a Y expression evaluated for every record. Error expressions
// are optional; with both empty no error pairs are made.
struct tChartPointSource {
    tSeriesBinding Binding;
    QString XExpression, YExpression;
    QString XErrorExpression, YErrorExpression;
    // The variables every record's own ones are added to (unbound series only).
    QString BaseVariables;
    // Which record variables an unbound series sees: D over the processing table, E over the
    // statistics table.
    tRecordVariant Variant = tRecordVariant::D;
    // Whether the points are put in X order before they go to the series.
    bool Sorted = false;
};

// The points of one chart as the series is to hold them, and the error pair (X, Y) of every point
// by the index it has in the series.
struct tChartPoints {
    std::vector<std::pair<double, double>> Points;
    std::map<int, std::pair<double, double>> Errors;
};

// Walks `table` from its first record to its last and collects the points; the cursor and the
// controls are back as they were afterwards, on every path, and the table is not changed. Records
// without both values (an empty cell, an expression that fails the evaluator's check) give no
// point. A sorted series runs in descending X: the points are sorted ascending by an exchange over
// every pair of indices and then handed over last to first.
tChartPoints BuildChartPoints(tMemTable& table, const tChartPointSource& source);
