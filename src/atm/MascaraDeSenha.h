#pragma once

#include <string>
#include <string_view>

namespace vx {

// What stands in place of the AT&M password in everything written of the
// exchanges.
inline constexpr std::string_view kATMSenhaMascarada = "********";

// `texto` with every spelling of the password replaced by
// kATMSenhaMascarada; unchanged for an empty password. Each character of the
// password may be spelled as it is, or as an XML character reference: named
// (&quot; &apos; &amp; &lt; &gt;), decimal (&#34;) or hexadecimal (&#x22;),
// with leading zeros, and escaped again once or more (&amp;quot;,
// &amp;amp;#39;), each character in its own way. For a plain text: a
// message, a description read out of an answer.
std::string ATMMascararSenha(std::string_view texto, std::string_view senha);

// The same for an XML document as it came (an answer, an echo of a request):
// the password is masked in character data, CDATA sections, comments and
// attribute values, never in element or attribute names, and never inside
// the insurer's data that is read back from the stored answer
// (NumeroAverbacao, CNPJSeguradora, NomeSeguradora, NumApolice,
// ValorAverbado), whatever the password is. `charset` is what the document's
// bytes are in: a character written as it is is looked for in that charset
// (a reference always names its Unicode code point). A text that is no
// well-formed markup is masked everywhere it cannot be told apart.
std::string ATMMascararSenhaXml(std::string_view xml, std::string_view senha,
                                const std::string& charset = "UTF-8");

}  // namespace vx
