/*
 * Builds the texts that tell the user about an uncaught error, one for the message box and one for
 * standard output. The box text goes through MessageAsUtf8 first; the standard output text keeps
 * the message's bytes as they are.
 */
#include "ErrorReport.h"

#include <glib.h>

#include <cstdio>

namespace pe {

namespace {

void AppendPeriod(std::string& text)
{
    if (!text.empty() && text.back() != '.')
        text += '.';
}

}  // namespace

std::string MessageAsUtf8(const std::string& message)
{
    if (g_utf8_validate(message.data(), static_cast<gssize>(message.size()), nullptr))
        return message;
    const char* charset = nullptr;
    bool systemIsUtf8 = g_get_charset(&charset);
    gsize written = 0;
    gchar* converted = g_convert(message.data(), static_cast<gssize>(message.size()), "UTF-8",
                                 systemIsUtf8 ? "ISO-8859-1" : charset, nullptr, &written, nullptr);
    // The system charset may reject some bytes or be unknown to the converter. Latin-1 gives every
    // byte a character, so it serves as the second try.
    if (!converted)
        converted = g_convert(message.data(), static_cast<gssize>(message.size()), "UTF-8", "ISO-8859-1",
                              nullptr, &written, nullptr);
    if (!converted)
        return std::string();
    std::string result(converted, written);
    g_free(converted);
    return result;
}

std::string ErrorBoxText(const std::string& message)
{
    std::string text = MessageAsUtf8(message);
    AppendPeriod(text);
    return text + "\n\n" + "Press OK to ignore and risk data corruption." + "\n" +
           "Press Abort to kill the program.";
}

std::string ExceptionAtText(const void* address, const std::string& className, const std::string* message)
{
    char head[64];
    std::snprintf(head, sizeof head, "Exception at %p: ", address);
    std::string text = head + className;
    // A null message leaves out the colon, but an empty one does not: class EFoo then ends in
    // "EFoo:", a line feed and ".".
    if (message)
        text += ":\n" + *message;
    AppendPeriod(text);
    if (text.size() > 255)
        text.resize(255);
    return text;
}

}  // namespace pe
