#pragma once
// PowerShell's serialized error stream: started with an encoded command and a redirected error
// stream, it writes "#< CLIXML" and then <Objs> documents in place of the error text.
#include <string>
#include <string_view>

namespace velmar::scan {

// The error text a person would have read: text before the "#< CLIXML" mark and between the
// documents stays; of each document only the strings of its error records (<S S="Error">) are
// kept, with their XML references and the serializer's _xHHHH_ escapes decoded. Progress
// records and the markup are dropped. Text without the mark comes back unchanged.
std::string clixml_error_text(std::string_view text);

}  // namespace velmar::scan
