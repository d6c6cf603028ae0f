#include "atm/MascaraDeSenha.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "vxframework/platform/Text.h"
#include "vxframework/platform/TextFile.h"

namespace vx {
namespace {

// One character of the password: its bytes as the text writes them, its
// code point and its named reference.
struct TCaractere {
  std::string literal;
  char32_t codigo = 0;
  std::string_view nome;
};

std::string_view NomeDaReferencia(char32_t c) {
  switch (c) {
    case '&':
      return "amp";
    case '<':
      return "lt";
    case '>':
      return "gt";
    case '"':
      return "quot";
    case '\'':
      return "apos";
    default:
      return {};
  }
}

bool EhUtf8(const std::string& charset) {
  return SameIgnoringCase(charset, "UTF-8") || SameIgnoringCase(charset, "UTF8");
}

std::vector<TCaractere> Caracteres(std::string_view senha, const std::string& charset) {
  std::vector<TCaractere> caracteres;
  for (std::size_t at = 0; at < senha.size();) {
    const std::size_t tamanho = Utf8CharacterSize(senha, at);
    const std::string_view bytes = senha.substr(at, tamanho);
    TCaractere c;
    c.codigo = Utf8CodePoint(bytes);
    c.nome = NomeDaReferencia(c.codigo);
    if (EhUtf8(charset)) {
      c.literal = bytes;
    } else {
      try {
        c.literal = ToCodePage(bytes, charset);
      } catch (const std::runtime_error&) {
        // Not in that charset (or a charset iconv does not know): looked for
        // as UTF-8, which masks no less.
        c.literal = bytes;
      }
    }
    caracteres.push_back(std::move(c));
    at += tamanho;
  }
  return caracteres;
}

bool EhDigito(char c, bool hexa) {
  return (c >= '0' && c <= '9') || (hexa && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// Where the body of a reference to `c` ("quot;", "#34;", "#x22;") that
// starts at `pos` ends, or npos.
std::size_t FimDoCorpo(std::string_view t, std::size_t pos, std::size_t limite,
                       const TCaractere& c) {
  if (!c.nome.empty() && t.substr(pos, c.nome.size()) == c.nome && pos + c.nome.size() < limite &&
      t[pos + c.nome.size()] == ';') {
    return pos + c.nome.size() + 1;
  }
  if (pos >= limite || t[pos] != '#') {
    return std::string_view::npos;
  }
  std::size_t p = pos + 1;
  const bool hexa = p < limite && (t[p] == 'x' || t[p] == 'X');
  if (hexa) {
    ++p;
  }
  std::uint64_t valor = 0;
  const std::size_t inicio = p;
  for (; p < limite && EhDigito(t[p], hexa); ++p) {
    const char d = t[p];
    const unsigned digito =
        d <= '9' ? static_cast<unsigned>(d - '0') : static_cast<unsigned>((d | 0x20) - 'a' + 10);
    valor = valor * (hexa ? 16 : 10) + digito;
    if (valor > 0x10FFFF) {
      return std::string_view::npos;
    }
  }
  if (p == inicio || p >= limite || t[p] != ';' || valor != c.codigo) {
    return std::string_view::npos;
  }
  return p + 1;
}

// Where a spelling of the password's characters from `i` on that starts at
// `pos` ends, or npos. Each character may take any of its spellings.
std::size_t Casar(std::string_view t, std::size_t pos, std::size_t limite,
                  const std::vector<TCaractere>& cs, std::size_t i) {
  if (i == cs.size()) {
    return pos;
  }
  const TCaractere& c = cs[i];
  if (!c.literal.empty() && pos + c.literal.size() <= limite &&
      t.compare(pos, c.literal.size(), c.literal) == 0) {
    const std::size_t fim = Casar(t, pos + c.literal.size(), limite, cs, i + 1);
    if (fim != std::string_view::npos) {
      return fim;
    }
  }
  if (pos >= limite || t[pos] != '&') {
    return std::string_view::npos;
  }
  // "&" + "amp;" once per escaping beyond the first + the body.
  for (std::size_t p = pos + 1; p < limite;) {
    const std::size_t corpo = FimDoCorpo(t, p, limite, c);
    if (corpo != std::string_view::npos) {
      const std::size_t fim = Casar(t, corpo, limite, cs, i + 1);
      if (fim != std::string_view::npos) {
        return fim;
      }
    }
    if (t.compare(p, 4, "amp;") != 0) {
      break;
    }
    p += 4;
  }
  return std::string_view::npos;
}

struct TTrecho {
  std::size_t inicio;
  std::size_t fim;
};

// Appends `t` from `inicio` to `fim` with the password masked.
void Mascarar(std::string& out, std::string_view t, TTrecho trecho,
              const std::vector<TCaractere>& cs) {
  for (std::size_t pos = trecho.inicio; pos < trecho.fim;) {
    const std::size_t fim = Casar(t, pos, trecho.fim, cs, 0);
    if (fim != std::string_view::npos && fim > pos) {
      out += kATMSenhaMascarada;
      pos = fim;
    } else {
      out += t[pos];
      ++pos;
    }
  }
}

constexpr std::array<std::string_view, 5> kDadosDoSeguro = {
    "NumeroAverbacao", "CNPJSeguradora", "NomeSeguradora", "NumApolice", "ValorAverbado"};

bool EhInicioDeNome(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool EhBrancoXml(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view NomeLocal(std::string_view nome) {
  const std::size_t doisPontos = nome.rfind(':');
  return doisPontos == std::string_view::npos ? nome : nome.substr(doisPontos + 1);
}

// The parts of a document where the password is looked for: character data
// outside the insurer's data, CDATA sections, comments, declarations and
// attribute values.
std::vector<TTrecho> TrechosMascaraveis(std::string_view xml) {
  std::vector<TTrecho> trechos;
  std::string_view protegido;  // the insurer's element we are inside of
  std::size_t texto = 0;       // where the current character data began
  std::size_t pos = 0;
  const auto fecharTexto = [&](std::size_t fim) {
    if (protegido.empty() && fim > texto) {
      trechos.push_back({texto, fim});
    }
  };
  const auto secao = [&](std::string_view abre, std::string_view fecha) {
    const std::size_t fim = xml.find(fecha, pos + abre.size());
    if (fim == std::string_view::npos) {
      return false;  // never closed: the rest is taken as text
    }
    fecharTexto(pos);
    if (protegido.empty()) {
      trechos.push_back({pos + abre.size(), fim});
    }
    pos = fim + fecha.size();
    texto = pos;
    return true;
  };
  while ((pos = xml.find('<', pos)) != std::string_view::npos) {
    const std::string_view resto = xml.substr(pos);
    if (resto.starts_with("<![CDATA[")) {
      if (!secao("<![CDATA[", "]]>")) {
        break;
      }
    } else if (resto.starts_with("<!--")) {
      if (!secao("<!--", "-->")) {
        break;
      }
    } else if (resto.starts_with("<?")) {
      if (!secao("<?", "?>")) {
        break;
      }
    } else if (resto.starts_with("<!")) {
      // A declaration; one with an internal subset ends at "]>".
      const std::size_t colchete = xml.find('[', pos);
      const std::size_t maior = xml.find('>', pos);
      const bool subconjunto = colchete != std::string_view::npos && colchete < maior;
      if (!secao("<!", subconjunto ? "]>" : ">")) {
        break;
      }
    } else if (resto.size() > 1 && (resto[1] == '/' || EhInicioDeNome(resto[1]))) {
      // A tag: its name, then attribute values in quotes, then '>'.
      const bool fechamento = resto[1] == '/';
      std::size_t p = pos + (fechamento ? 2 : 1);
      const std::size_t inicioNome = p;
      while (p < xml.size() && !EhBrancoXml(xml[p]) && xml[p] != '/' && xml[p] != '>') {
        ++p;
      }
      const std::string_view nome = NomeLocal(xml.substr(inicioNome, p - inicioNome));
      std::vector<TTrecho> valores;
      bool vazio = false;
      bool fechada = false;
      while (p < xml.size()) {
        const char c = xml[p];
        if (c == '"' || c == '\'') {
          const std::size_t fim = xml.find(c, p + 1);
          if (fim == std::string_view::npos) {
            break;
          }
          valores.push_back({p + 1, fim});
          p = fim + 1;
        } else if (c == '>') {
          fechada = true;
          vazio = p > pos && xml[p - 1] == '/';
          ++p;
          break;
        } else if (c == '<') {
          break;  // no tag after all
        } else {
          ++p;
        }
      }
      if (!fechada) {
        ++pos;  // a '<' that opens no tag is text
        continue;
      }
      fecharTexto(pos);
      if (protegido.empty()) {
        trechos.insert(trechos.end(), valores.begin(), valores.end());
      }
      if (fechamento && nome == protegido) {
        protegido = {};
      } else if (!fechamento && !vazio && protegido.empty()) {
        for (const std::string_view dado : kDadosDoSeguro) {
          if (nome == dado) {
            protegido = dado;
          }
        }
      }
      pos = p;
      texto = pos;
    } else {
      ++pos;  // a '<' that opens nothing is text
    }
  }
  // What is left is text: an element never closed does not hide it.
  protegido = {};
  fecharTexto(xml.size());
  return trechos;
}

}  // namespace

std::string ATMMascararSenha(std::string_view texto, std::string_view senha) {
  if (senha.empty()) {
    return std::string(texto);
  }
  std::string out;
  out.reserve(texto.size());
  Mascarar(out, texto, {0, texto.size()}, Caracteres(senha, "UTF-8"));
  return out;
}

std::string ATMMascararSenhaXml(std::string_view xml, std::string_view senha,
                                const std::string& charset) {
  if (senha.empty()) {
    return std::string(xml);
  }
  const std::vector<TCaractere> cs = Caracteres(senha, charset);
  std::string out;
  out.reserve(xml.size());
  std::size_t pos = 0;
  for (const TTrecho& trecho : TrechosMascaraveis(xml)) {
    out.append(xml.substr(pos, trecho.inicio - pos));
    Mascarar(out, xml, trecho, cs);
    pos = trecho.fim;
  }
  out.append(xml.substr(pos));
  return out;
}

}  // namespace vx
