#pragma once
#include "processing/ProcessTable2.h"

// The processing window with a second table for the times between the edges of a light gate:
// "Таблица 2" takes the R757 window's readings of its line 1 ("_T_R757_1") beside a column "S"
// that the user fills with constant steps. The first table page is "Таблица 1".
class TfmProcessExt : public TfmProcessTable2 {
    Q_OBJECT
public:
    TfmProcessExt(IMainServices* mainServices, QWidget* owner);

    // The window's show handler; then a check panel that shows moves onto the statistics page.
    void FormShow() override;
    // Fills "S" of every row with its record number (from 1) times the step the user gives.
    void acTableFillInc1Execute(QObject* Sender);

    tAction* acTableFillInc1;
};
