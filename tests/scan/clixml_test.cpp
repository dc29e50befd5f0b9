/*
 * Checks that clixml_error_text reduces PowerShell's CLIXML error output to the text of its Error
 * strings. It decodes XML references and the serializer's _xHHHH_ escapes, and drops progress
 * records and all markup. Text outside the documents is kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "scan/clixml.hpp"

namespace velmar::scan {
namespace {

// The marker line followed by the opening Objs element; substr(11) drops the 11-character marker
// line.
const std::string kHead =
    "#< CLIXML\r\n<Objs Version=\"1.1.0.1\" xmlns=\"http://schemas.microsoft.com/powershell/2004/"
    "04\">";
const std::string kProgress =
    "<Obj S=\"progress\" RefId=\"0\"><TN RefId=\"0\"><T>System.Management.Automation."
    "PSCustomObject</T><T>System.Object</T></TN><MS><I64 N=\"SourceId\">1</I64><PR N=\"Record\">"
    "<AV>Preparing modules for first use.</AV><AI>0</AI><Nil /><PI>-1</PI><PC>-1</PC><T>Completed"
    "</T><SR>-1</SR><SD> </SD></PR></MS></Obj>";

// Wraps text as an S element whose S attribute is "Error", the only kind whose text is kept.
std::string error_string(const std::string& text) {
    return "<S S=\"Error\">" + text + "</S>";
}

TEST(Clixml, KeepsTheErrorStringsAndDropsTheMarkup) {
    struct Row {
        std::string name, text, expected;
    };
    // _x005F_ gives a literal underscore, a surrogate pair gives one code point, and a lone
    // surrogate gives U+FFFD. A short escape such as _x12_ and an unknown entity stay as written,
    // and an unclosed string still yields its text.
    const Row rows[] = {
        {"plain text stays as it is", "failed: x\r\n", "failed: x\r\n"},
        {"the lines of an error record",
         kHead + kProgress + error_string("Write-Error : boom_x000D__x000A_") +
             error_string("At line:1 char:1_x000D__x000A_") + "</Objs>",
         "Write-Error : boom\r\nAt line:1 char:1\r\n"},
        {"progress records only", kHead + kProgress + "</Objs>", ""},
        {"XML references",
         kHead +
             error_string(
                 "&lt;C:\\&amp;\\&gt; &quot;a&quot; &apos;b&apos; &#x4E2D;&#25991; &bogus;") +
             "</Objs>",
         "<C:\\&\\> \"a\" 'b' \u4E2D\u6587 &bogus;"},
        {"escapes of the serializer",
         kHead + error_string("_x005F_x000D_ tab_x0009_ _xD83D__xDE00_ _xD800_x _xDC00_ _x12_") +
             "</Objs>",
         "_x000D_ tab\t \U0001F600 \uFFFDx \uFFFD _x12_"},
        {"text of its own before, between and after the documents",
         "failed to write scan result: denied\r\n" + kHead + error_string("one_x000A_") +
             "</Objs>\r\nwritten between\r\n" + kHead.substr(11) + error_string("two") +
             "</Objs>\r\n",
         "failed to write scan result: denied\r\none\nwritten between\ntwo"},
        {"a document cut short", kHead + error_string("first_x000A_") + "<S S=\"Error\">sec",
         "first\nsec"},
    };
    for (const Row& row : rows) EXPECT_EQ(clixml_error_text(row.text), row.expected) << row.name;
}

}  // namespace
}  // namespace velmar::scan
