#pragma once
#include "processing/ProcessTable2.h"

// The processing window for oscillation periods: "Таблица 2" holds time spans dt of an L757
// window with the number n of periods each covers, and computes the period dt/n, averaged in its
// footer. The window fills the first table's "X" with constant steps and copies results into the
// statistics table's third field (from the second table's footers) or second field (from a chart
// page's fit) instead of appending a row.
class TfmProcessSpring : public TfmProcessTable2 {
    Q_OBJECT
public:
    TfmProcessSpring(IMainServices* mainServices, QWidget* owner);

    // The window's show handler; then the fill of the first table by "Inc" and its separator hide.
    void FormShow() override;
    // The recalculation over the second table, then its footers (under '.').
    void jvmdTable1AfterPostDelete(tMemTable& DataSet) override;

    // Fills "X" of every row of the first table with (record number - 1) times the step.
    void acTableFillIncExecute(QObject* Sender);
    // The second table's footers as "Table2_Field<f>_Footer<j>" variables into the third field of
    // the first statistics row whose third field is empty, or of a new row; a beep and nothing
    // else without footer values or without a third field.
    void acTableAddStat1Execute(QObject* Sender);
    // The chart page's variables and fit results into the second statistics field the same way.
    void acChartAddStatExecute(QObject* Sender);

    tAction* acTableAddStat1;
    tAction* acTableFillInc;

private:
    // The variables of the second table's footers.
    QString Table2FooterVariables() const;
    // Writes the value of statistics field `field`'s name, as a formula over `variables`, into the
    // first row where that field is empty (a new row when none is), stores the row and shows the
    // statistics page. Without such a field: a beep.
    void WriteStatisticsField(int field, const QString& variables);
};
