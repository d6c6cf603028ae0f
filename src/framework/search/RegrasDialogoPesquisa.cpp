/*
 * Supplies the rules behind the search dialog: which key editor fits a field type, whether a
 * search may run, what confirming yields, and how picked codes survive from one search to the
 * next. TEscolhaMantida starts from the picked rows, Colher folds in the ticks of the dataset's
 * current rows before a new search replaces them, and Aplicar then ticks the rows of the new
 * result and appends a ticked row for each code it lacks. Codes are compared by their trimmed
 * text, so a value of 12 and a text " 12 " count as the same code.
 */
#include "vxframework/search/RegrasDialogoPesquisa.h"

#include "vxframework/platform/Text.h"
#include "vxframework/search/DataSetPesquisa.h"

#include <algorithm>
#include <variant>

namespace vx::framework {

// Types not listed here, text and Boolean fields included, are edited as text.
TEditorChave EditorDoTipo(TFieldType tipo) {
  switch (tipo) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
      return TEditorChave::Inteiro;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftLongWord:
    case TFieldType::ftExtended:
      return TEditorChave::Decimal;
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
    case TFieldType::ftOraTimeStamp:
      return TEditorChave::Data;
    default:
      return TEditorChave::Texto;
  }
}

std::optional<TFalhaPesquisa> ValidarPesquisa(std::string_view textoIndice,
                                              std::string_view textoChave, bool keyNull) {
  // A missing variant is reported before a missing value, so both empty yields SemClassificacao.
  if (textoIndice.empty()) {
    return TFalhaPesquisa::SemClassificacao;
  }
  if (!keyNull && textoChave.empty()) {
    return TFalhaPesquisa::SemValor;
  }
  return std::nullopt;
}

TConfirmacao Confirmar(TDataSetPesquisa& dataSet, bool multiSelecao) {
  TConfirmacao confirmacao;
  TSelecionados& selecionados = confirmacao.Selecionados;
  // In multi-selection, column 0 is the SELECIONADO column put first by the statement, so code and
  // description sit in columns 1 and 2; a single pick has no such column and takes columns 0 and 1
  // of the current row.
  if (multiSelecao) {
    const std::size_t inicio = dataSet.RecNo();
    for (std::size_t linha = 0; linha < dataSet.RecordCount(); ++linha) {
      // A row counts as ticked only when its first column reads exactly "1".
      if (TextoDoValor(dataSet.Valor(linha, 0)) == "1") {
        selecionados.Campo1.push_back(dataSet.Valor(linha, 1));
        selecionados.Campo2.push_back(dataSet.Valor(linha, 2));
        ++selecionados.Total;
      }
    }
    if (selecionados.Total > 0) {
      dataSet.SetRecNo(inicio);
    }
  } else if (!dataSet.Eof()) {
    selecionados.Campo1.push_back(dataSet.Fields(0).AsValue());
    selecionados.Campo2.push_back(dataSet.Fields(1).AsValue());
    selecionados.Total = 1;
  }
  // Aceito depends only on the count against kLimiteSelecao, so nothing picked still yields Aceito
  // true with Total 0.
  confirmacao.Aceito = selecionados.Total <= kLimiteSelecao;
  return confirmacao;
}

}  // namespace vx::framework

namespace vx::framework {

namespace {

std::string TextoDoCodigo(const db::Value& valor) {
  return std::string(TrimBlanks(TextoDoValor(valor)));
}

bool SemValor(const db::Value& valor) {
  return std::holds_alternative<std::monostate>(valor);
}

}  // namespace

TEscolhaMantida::TEscolhaMantida(const TSelecionados& selecionados) {
  for (std::size_t i = 0; i < selecionados.Campo1.size(); ++i) {
    const db::Value& codigo = selecionados.Campo1[i];
    const std::string texto = TextoDoCodigo(codigo);
    // Empty codes are skipped, and of codes with the same text only the first is kept.
    if (texto.empty() || std::any_of(codigos_.begin(), codigos_.end(),
                                     [&](const TCodigo& c) { return c.Texto == texto; })) {
      continue;
    }
    db::Value descricao;
    if (i < selecionados.Campo2.size()) {
      const std::string textoDescricao = TextoDoCodigo(selecionados.Campo2[i]);
      // A list of codes set without descriptions carries each code as its own.
      if (!textoDescricao.empty() && textoDescricao != texto) {
        descricao = selecionados.Campo2[i];
      }
    }
    codigos_.push_back({texto, codigo, std::move(descricao)});
  }
}

// Only codes that appear in the current rows change: an unticked row removes its code, a ticked
// row adds it, and codes absent from the rows stay as they were.
void TEscolhaMantida::Colher(const TDataSetPesquisa& dataSet) {
  if (!dataSet.Active() || !dataSet.PossuiSelecao() || dataSet.Colunas().size() < 2) {
    return;
  }
  const bool comDescricao = dataSet.Colunas().size() > 2;
  for (std::size_t linha = 0; linha < dataSet.RecordCount(); ++linha) {
    const db::Value& codigo = dataSet.Valor(linha, 1);
    const std::string texto = TextoDoCodigo(codigo);
    if (texto.empty()) {
      continue;
    }
    const auto existente = std::find_if(codigos_.begin(), codigos_.end(),
                                        [&](const TCodigo& c) { return c.Texto == texto; });
    if (!dataSet.Selecionado(linha)) {
      if (existente != codigos_.end()) {
        codigos_.erase(existente);
      }
      continue;
    }
    db::Value descricao = comDescricao ? dataSet.Valor(linha, 2) : db::Value{};
    if (existente == codigos_.end()) {
      codigos_.push_back({texto, codigo, std::move(descricao)});
    } else if (!SemValor(descricao)) {
      existente->Descricao = std::move(descricao);
    }
  }
}

std::size_t TEscolhaMantida::Aplicar(TDataSetPesquisa& dataSet,
                                     std::string_view semDescricao) const {
  if (!dataSet.Active() || !dataSet.PossuiSelecao() || dataSet.Colunas().size() < 2) {
    return 0;
  }
  // mostrado[i] records whether code i matched some row, so each code is appended at most once
  // below.
  std::vector<bool> mostrado(codigos_.size(), false);
  const std::size_t linhasDoResultado = dataSet.RecordCount();
  for (std::size_t linha = 0; linha < linhasDoResultado; ++linha) {
    const std::string texto = TextoDoCodigo(dataSet.Valor(linha, 1));
    for (std::size_t i = 0; i < codigos_.size(); ++i) {
      if (codigos_[i].Texto == texto) {
        dataSet.SetSelecionado(linha, true);
        mostrado[i] = true;
      }
    }
  }
  // PossuiSelecao, checked at the start, is what this lookup relies on to find the selection
  // column.
  const std::size_t colunaSelecao = *dataSet.IndiceColuna(TDataSetPesquisa::kCampoSelecionado);
  std::size_t acrescentadas = 0;
  for (std::size_t i = 0; i < codigos_.size(); ++i) {
    if (mostrado[i]) {
      continue;
    }
    // An appended row holds only the code, its description (or semDescricao when it has none, e.g.
    // a list set by SetSelecionados) and the tick; every other column stays without a value.
    std::vector<db::Value> linha(dataSet.Colunas().size());
    linha[1] = codigos_[i].Valor;
    if (linha.size() > 2) {
      linha[2] = SemValor(codigos_[i].Descricao) ? db::Value(std::string(semDescricao))
                                                 : codigos_[i].Descricao;
    }
    linha[colunaSelecao] = db::Value(std::int64_t{1});
    dataSet.AcrescentarLinha(std::move(linha));
    ++acrescentadas;
  }
  return acrescentadas;
}

std::vector<std::string> TEscolhaMantida::Codigos() const {
  std::vector<std::string> textos;
  for (const TCodigo& codigo : codigos_) {
    textos.push_back(codigo.Texto);
  }
  return textos;
}

}  // namespace vx::framework
