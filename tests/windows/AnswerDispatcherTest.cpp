/*
 * Pins down how an answer is routed to handlers: exact matches for the request run first, then
 * prefix matches, in registration order, until a handler sets its flag. A recorder builds handlers
 * that log their name and the request, so a table of requests can be compared with the expected
 * call order. Further cases cover a handler that registers others while it runs, an exception
 * leaving a handler, and the exact text of the format error.
 */
#include "windows/AnswerDispatcher.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Records which handler saw which request; each handler takes the answer when told to.
struct Recorder {
    // The handlers capture this, so the recorder has to outlive the dispatcher and stay in place;
    // the tests declare it first for that reason.
    QStringList calls;
    tAnswerEvent Handler(const QString& name, bool take)
    {
        return [this, name, take](const QByteArray& req, const QByteArray&, bool& handled) {
            calls.append(name + QLatin1Char(':') + QString::fromLatin1(req));
            // The flag is set but not cleared here, so a declining handler leaves it as the
            // dispatcher passed it in.
            if (take)
                handled = true;
        };
    }
};

struct DispatchCase {
    const char* request;
    bool handled;
    const char* calls; // handler names in call order, joined by ','
};

void PrintTo(const DispatchCase& c, std::ostream* os)
{
    *os << '"' << c.request << '"';
}

class DispatchTable : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTable, ExactBeforePrefixInRegistrationOrder)
{
    Recorder r;
    tAnswerDispatcher d;
    d.RegisterExact("FREQ=?", r.Handler("exact1", false));
    d.RegisterExact("FREQ=?", r.Handler("exact2", true));
    // Must stay silent: exact2 has already taken the answer, so a call logged here would mean the
    // search did not stop.
    d.RegisterExact("FREQ=?", r.Handler("exact3", true));
    d.RegisterPrefix("FREQ", r.Handler("setFreq", true));
    d.RegisterPrefix("GET", r.Handler("get", true));
    // RAW is registered in both forms, so a mistaken prefix search would show up as an extra
    // rawPrefix call and a true result.
    d.RegisterExact("RAW", r.Handler("raw", false));
    d.RegisterPrefix("RAW", r.Handler("rawPrefix", true));

    const DispatchCase c = GetParam();
    EXPECT_EQ(d.Dispatch(c.request, "x"), c.handled);
    QStringList names;
    // An entry reads name:request; the part before the first colon is the handler's name.
    for (const QString& call : r.calls)
        names.append(call.section(u':', 0, 0));
    EXPECT_EQ(names.join(u','), QString::fromLatin1(c.calls));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DispatchTable,
    ::testing::Values(
        // the second exact registration runs only because the first left Handled false
        DispatchCase{"FREQ=?", true, "exact1,exact2"},
        DispatchCase{"FREQ=500", true, "setFreq"},
        DispatchCase{"GET 3", true, "get"},
        DispatchCase{"GET=3 4", true, "get"},  // '=' before the blank
        DispatchCase{"GET 3=4", true, "get"},  // blank before '='
        DispatchCase{"RAW", false, "raw"},      // no blank, no '=': no prefix search
        DispatchCase{"=5", false, ""},          // nothing before '='
        DispatchCase{"UNKNOWN=?", false, ""}));

TEST(AnswerDispatcher, UnansweredExactFallsToPrefixWithSameRequest)
{
    Recorder r;
    tAnswerDispatcher d;
    d.RegisterExact("FREQ=?", r.Handler("getFreq", false));
    d.RegisterPrefix("FREQ", r.Handler("setFreq", true));
    EXPECT_TRUE(d.Dispatch("FREQ=?", "abc"));
    EXPECT_EQ(r.calls, QStringList({"getFreq:FREQ=?", "setFreq:FREQ=?"}));
}

TEST(AnswerDispatcher, HandlerRegisteredDuringDispatchServesTheNextAnswer)
{
    tAnswerDispatcher d;
    int late = 0;
    d.RegisterPrefix("PARAM", [&](const QByteArray&, const QByteArray&, bool& handled) {
        // Both registrations change the dispatcher while it is dispatching, and the second one
        // adds to the very prefix being served.
        d.RegisterExact("NOISE=?", [&](const QByteArray&, const QByteArray&, bool& h) { ++late; h = true; });
        d.RegisterPrefix("PARAM", [&](const QByteArray&, const QByteArray&, bool&) { ++late; });
        handled = true;
    });
    EXPECT_TRUE(d.Dispatch("PARAM=0", "NOISE"));
    EXPECT_EQ(late, 0);
    EXPECT_TRUE(d.Dispatch("NOISE=?", "5"));
    EXPECT_EQ(late, 1);
    // The outer handler plus the one it added in its single run; another PARAM answer would add
    // one more.
    EXPECT_EQ(d.PrefixCount("PARAM"), 2);
}

TEST(AnswerDispatcher, ExceptionEndsTheDispatch)
{
    tAnswerDispatcher d;
    bool second = false;
    d.RegisterExact("A=?", [](const QByteArray& q, const QByteArray& a, bool&) {
        throw AnswerFormatError("T::A", q, a);
    });
    d.RegisterExact("A=?", [&](const QByteArray&, const QByteArray&, bool&) { second = true; });
    EXPECT_THROW(d.Dispatch("A=?", "x"), Exception);
    EXPECT_FALSE(second);
}

TEST(AnswerDispatcher, AnswerFormatErrorTextIsByteExact)
{
    // The explicit length keeps the NULs in the array: 2 blanks, 3 digits, 1 blank and 2 NULs make
    // 8 bytes.
    const QByteArray padded("  200 \0\0", 8);
    const Exception e = AnswerFormatError("TfmMeasureMDI::OnGetFreq", "FREQ=?", padded);
    // Untrimmed, but the padding is not shown: the answer ends at its first NUL.
    const QString expected = QString::fromLatin1("TfmMeasureMDI::OnGetFreq:\r\n -> \"FREQ=?\"\r\n <- \"  200 \"");
    EXPECT_EQ(e.Message(), expected);
    EXPECT_EQ(AnswerFormatError("N", "", "").Message(), QStringLiteral("N:\r\n -> \"\"\r\n <- \"\""));
}

} // namespace
