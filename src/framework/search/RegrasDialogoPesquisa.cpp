#include "framework/search/RegrasDialogoPesquisa.h"

#include "framework/search/DataSetPesquisa.h"

namespace vx::framework {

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
  if (multiSelecao) {
    const std::size_t inicio = dataSet.RecNo();
    for (std::size_t linha = 0; linha < dataSet.RecordCount(); ++linha) {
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
  confirmacao.Aceito = selecionados.Total <= kLimiteSelecao;
  return confirmacao;
}

}  // namespace vx::framework
