#pragma once
#include "platform/Exception.h"
#include "services/Numbers.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"

#include <QString>
#include <optional>
#include <type_traits>

// What the user sees of a rejected text: a warning with the reason before the box comes again,
// or only the box again, holding the rejected text.
enum class eRejectedText { Warn, AskAgain };

// Asks the user for a value in an input box captioned "Ввод данных" until Parse accepts the text
// or the user cancels. Parse returns the value or raises Exception with the reason, which is
// shown as a warning (unless Rejected says otherwise) before the box comes again with the
// rejected text. Cancel gives nothing.
//
//   std::optional<int> n = AskValidated(prompt, "10", [](const QString& t) { return ParseCount(t); });
template <class Parse>
auto AskValidated(const QString& Prompt, const QString& Initial, Parse parse,
                  eRejectedText Rejected = eRejectedText::Warn)
    -> std::optional<std::decay_t<decltype(parse(Initial))>>
{
    QString text = Initial;
    for (;;) {
        const std::optional<QString> answer = Prompts().InputBox(LoadStr(20005), Prompt, text);
        if (!answer)
            return std::nullopt;
        text = *answer;
        try {
            return parse(text);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            if (Rejected == eRejectedText::Warn)
                Prompts().Warning(e.Message());
        }
    }
}

// A Parse for AskValidated: a real number typed with '.' or ',' within Low..High (both ends
// allowed). A text that is no number is refused with string 1010, a number outside with
// RangeMessage.
inline double ParseRealInRange(const QString& Text, double Low, double High, const QString& RangeMessage)
{
    double value = 0;
    if (!TryStrToFloatEx(Text, value))
        throw Exception(LoadStr(1010));
    if (!(value >= Low && value <= High))
        throw Exception(RangeMessage);
    return value;
}
