/*
 * Keeps one language's translations in a vector sorted by the upper-cased key and answers lookups
 * by binary search, with letter case ignored. Carregar rebuilds the vector from the file and sorts
 * it once. Adicionar inserts each new entry at its sorted place, so the order holds without
 * another sort. Buscar relies on that order. A view returned by Buscar points into the vector, so
 * a later Adicionar, Carregar or Limpar may invalidate it.
 */
#include "vxframework/services/ListaTermos.h"

#include "vxframework/platform/TextFile.h"
#include "vxframework/services/VXFormatacao.h"

#include <algorithm>
#include <exception>

namespace vx::framework {

namespace {

bool AntesDe(const std::string& a, const std::string& b) {
  return a < b;
}

}  // namespace

bool TListaTermos::Carregar(const std::filesystem::path& arquivo, std::string_view idioma) {
  termos_.clear();
  // The language is stored before the file is read, so a failed read still leaves the new language
  // in place and the list empty.
  fIdioma = MaiusculasLocal(idioma);
  TextFileContent conteudo;
  try {
    conteudo = ReadTextFile(arquivo);
  } catch (const std::exception&) {
    return false;
  }
  std::optional<std::string> chaveAtual;
  for (const auto& linha : conteudo.lines) {
    const std::string_view aparada = Aparar(linha);
    if (aparada.empty()) {
      continue;
    }
    const std::size_t igual = aparada.find('=');
    const std::string_view nome = Aparar(aparada.substr(0, igual));
    const std::string_view valor =
        igual == std::string_view::npos ? std::string_view() : Aparar(aparada.substr(igual + 1));
    if (nome == "?") {
      chaveAtual = std::string(valor);
    } else if (chaveAtual && !nome.starts_with(";") && MaiusculasLocal(nome) == fIdioma) {
      termos_.push_back({MaiusculasLocal(*chaveAtual), *chaveAtual, std::string(valor)});
    }
  }
  // A stable sort keeps the file's order among equal keys, so Buscar, which takes the first match,
  // returns the translation that came first in the file.
  std::stable_sort(termos_.begin(), termos_.end(), [](const Termo& a, const Termo& b) {
    return AntesDe(a.comparacao, b.comparacao);
  });
  return true;
}

void TListaTermos::Adicionar(std::string chave, std::string traducao) {
  Termo termo{MaiusculasLocal(chave), std::move(chave), std::move(traducao)};
  // Using upper_bound places the entry after any equal keys, so a key added again never hides the
  // translation Buscar already returned.
  auto pos = std::upper_bound(
      termos_.begin(), termos_.end(), termo.comparacao,
      [](const std::string& c, const Termo& t) { return AntesDe(c, t.comparacao); });
  termos_.insert(pos, std::move(termo));
}

std::optional<std::string_view> TListaTermos::Buscar(std::string_view chave) const {
  const std::string comparacao = MaiusculasLocal(chave);
  auto pos = std::lower_bound(
      termos_.begin(), termos_.end(), comparacao,
      [](const Termo& t, const std::string& c) { return AntesDe(t.comparacao, c); });
  if (pos == termos_.end() || pos->comparacao != comparacao) {
    return std::nullopt;
  }
  return std::string_view(pos->traducao);
}

}  // namespace vx::framework
