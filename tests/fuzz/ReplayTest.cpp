#include "FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <random>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QFileInfoList Inputs(const char* kind, const char* target)
{
    const QDir dir(QStringLiteral(VELTRANA_FUZZ_DIR "/%1/%2").arg(QLatin1String(kind), QLatin1String(target)));
    return dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

void Feed(const tFuzzTarget& target, const QByteArray& bytes)
{
    target.Run(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}

// Every seed and every fixed crasher goes through its target again: a crash or a foreign
// exception fails the test binary; under the sanitizers, undefined behaviour does too.
TEST(FuzzReplay, SeedsAndRegressions)
{
    for (const tFuzzTarget& target : FuzzTargets()) {
        const QFileInfoList seeds = Inputs("corpus", target.Name);
        EXPECT_FALSE(seeds.isEmpty()) << "no seeds for " << target.Name;
        for (const char* kind : {"corpus", "regressions"})
            for (const QFileInfo& file : Inputs(kind, target.Name)) {
                SCOPED_TRACE(file.filePath().toStdString());
                EXPECT_NO_THROW(Feed(target, ReadAll(file.filePath())));
            }
    }
}

// A short, repeatable sweep of each seed with bytes changed, cut off and repeated, so that the
// normal build meets some of what the fuzzers try.
TEST(FuzzReplay, MutatedSeeds)
{
    std::mt19937 random(20261214);
    for (const tFuzzTarget& target : FuzzTargets()) {
        for (const QFileInfo& file : Inputs("corpus", target.Name)) {
            const QByteArray seed = ReadAll(file.filePath());
            for (int round = 0; round < 40; ++round) {
                QByteArray bytes = seed;
                const int changes = 1 + static_cast<int>(random() % 8);
                for (int c = 0; c < changes && !bytes.isEmpty(); ++c)
                    bytes[static_cast<qsizetype>(random() % bytes.size())] = static_cast<char>(random());
                if (round % 4 == 1 && !bytes.isEmpty())
                    bytes.truncate(static_cast<qsizetype>(random() % bytes.size()));
                if (round % 4 == 2)
                    bytes = bytes.repeated(1 + static_cast<qsizetype>(random() % 4));
                SCOPED_TRACE(QStringLiteral("%1 round %2").arg(file.filePath()).arg(round).toStdString());
                EXPECT_NO_THROW(Feed(target, bytes));
            }
        }
    }
}

} // namespace
