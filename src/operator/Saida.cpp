/*
 * Writes a command's result either as one pretty-printed JSON document or as plain text: aligned
 * tables, aligned name and value blocks, and single lines. Widths count UTF-8 characters, not
 * bytes, so accented text lines up. The free functions turn numbers held in doubles into integer
 * text, or into JSON integers when the value is whole.
 */
#include "operator/Saida.h"

#include "vxframework/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vx::operador {

void TSaida::Documento(const operador::Json& documento) {
  // A text that is not valid UTF-8 (a database in another code page) shows
  // with replacement characters rather than ending the command.
  fout << documento.dump(2, ' ', false, operador::Json::error_handler_t::replace) << '\n';
}

void TSaida::Tabela(const std::vector<std::string>& titulos,
                    const std::vector<std::vector<std::string>>& linhas, const std::string& vazio) {
  if (linhas.empty()) {
    fout << vazio << '\n';
    return;
  }
  // Each column starts at its header's width. Cells beyond the number of headers are never
  // measured or printed.
  std::vector<std::size_t> larguras(titulos.size(), 0);
  for (std::size_t c = 0; c < titulos.size(); ++c) {
    larguras[c] = Utf8Length(titulos[c]);
  }
  for (const auto& linha : linhas) {
    for (std::size_t c = 0; c < linha.size() && c < larguras.size(); ++c) {
      larguras[c] = std::max(larguras[c], Utf8Length(linha[c]));
    }
  }
  const auto escrever = [&](const std::vector<std::string>& celulas) {
    std::string texto;
    for (std::size_t c = 0; c < larguras.size(); ++c) {
      const std::string celula = c < celulas.size() ? celulas[c] : std::string();
      texto += celula;
      if (c + 1 < larguras.size()) {
        // Pads each cell to its column's width plus two spaces. For example, with width 5, a cell
        // "id" gets 5 - 2 + 2 = 5 spaces. The last column is not padded.
        texto.append(larguras[c] - Utf8Length(celula) + 2, ' ');
      }
    }
    // Trailing spaces are trimmed, so empty cells at the end of a row leave no whitespace.
    while (!texto.empty() && texto.back() == ' ') {
      texto.pop_back();
    }
    fout << texto << '\n';
  };
  escrever(titulos);
  for (const auto& linha : linhas) {
    escrever(linha);
  }
}

void TSaida::Campos(const std::vector<std::pair<std::string, std::string>>& campos) {
  std::size_t largura = 0;
  for (const auto& [nome, valor] : campos) {
    largura = std::max(largura, Utf8Length(nome));
  }
  for (const auto& [nome, valor] : campos) {
    fout << nome << ':';
    // An empty value prints "name:" alone. Other values start one column after the longest name.
    if (!valor.empty()) {
      fout << std::string(largura - Utf8Length(nome) + 1, ' ') << valor;
    }
    fout << '\n';
  }
}

void TSaida::Linha(const std::string& texto) {
  fout << texto << '\n';
}

std::string Inteiro(double numero) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%.0f", numero);
  return texto;
}

operador::Json NumeroJson(double numero) {
  // A whole double below 9e15 in magnitude converts to int64 exactly, so 123.0 is written as 123.
  if (std::floor(numero) == numero && std::fabs(numero) < 9e15) {
    return static_cast<std::int64_t>(numero);
  }
  return numero;
}

std::string Celula(const operador::Json& valor) {
  if (valor.is_null()) {
    return {};
  }
  if (valor.is_string()) {
    return valor.get<std::string>();
  }
  if (valor.is_number_float()) {
    const double numero = valor.get<double>();
    // Only whole floats below 1e15 become integer text. Fractional floats, larger ones, JSON
    // integers and other types fall through to dump().
    if (std::floor(numero) == numero && std::fabs(numero) < 1e15) {
      return Inteiro(numero);
    }
  }
  if (valor.is_boolean()) {
    return valor.get<bool>() ? "yes" : "no";
  }
  return valor.dump();
}

}  // namespace vx::operador
