/*
 * Turns checked sensor rows into one start mask per device, and tenths of a second into text,
 * keeping no state between calls.
 */
#include "main/MeasureRun.h"

std::vector<int> BuildChannelMasks(const std::vector<int>& portCounts, const std::vector<int>& checkedRows,
                                   std::vector<int>* notStarted)
{
    constexpr int kStartablePorts = 8;
    std::vector<int> masks(portCounts.size(), 0);
    for (const int row : checkedRows) {
        int base = 0;
        for (size_t d = 0; d < portCounts.size(); ++d) {
            // With port counts 4 and 8, row 6 is port 2 of the second device and sets mask value
            // 4.
            if (row >= base && row < base + portCounts[d]) {
                const int port = row - base;
                if (port < kStartablePorts)
                    masks[d] |= 1 << port;
                else if (notStarted)
                    notStarted->push_back(row);
                break;
            }
            base += portCounts[d];
        }
    }
    return masks;
}

QString FormatElapsed(long long tenths)
{
    if (tenths < 0)
        tenths = 0;
    // 754 tenths give "01:15.4"; minutes run on past 59.
    return QString::asprintf("%.2lld:%.2lld.%1lld", tenths / 600, (tenths % 600) / 10, tenths % 10);
}
