#pragma once

#include "vxframework/platform/DateTime.h"

#include <string>
#include <utility>

namespace vx {

// The saved filter in the form the candidate listing needs: quoted kind and
// freight lists, booleans, concrete dates and number limits. Every property
// is read through its getter and written through Set + the property name,
// which only stores. A new model holds 0, the zero date, empty texts and
// false.
class TAtemAverbacaoEnvioModel {
 public:
  TAtemAverbacaoEnvioModel() = default;

  // Raises std::runtime_error at the first failing check, in this order:
  // the period, its order, the document numbers, the loading numbers, the
  // kinds. Changes nothing.
  void Validar() const;

  // A date counts as given when it lies after the zero date (1899-12-30).
  static bool DataInformada(const DateTime& data) { return data.ToSerial() > 0; }

  const std::string& TipoAvervacao() const { return FTipoAvervacao; }
  double NumTransVenda() const { return FNumTransVenda; }
  bool EnviarSimplesRemessa() const { return FEnviarSimplesRemessa; }
  double NumCarFinal() const { return FNumCarFinal; }
  const DateTime& DataCancelamentoFinal() const { return FDataCancelamentoFinal; }
  double NumCarInicial() const { return FNumCarInicial; }
  const std::string& Cfop() const { return FCfop; }
  const DateTime& DataCancelamentoInicial() const { return FDataCancelamentoInicial; }
  const DateTime& DataEmissaoFinal() const { return FDataEmissaoFinal; }
  const DateTime& DataEmissaoInicial() const { return FDataEmissaoInicial; }
  const std::string& CodVeiculo() const { return FCodVeiculo; }
  double NumNotaFinal() const { return FNumNotaFinal; }
  double NumNotaInicial() const { return FNumNotaInicial; }
  const std::string& CodFilial() const { return FCodFilial; }
  const std::string& FreteDespacho() const { return FFreteDespacho; }
  bool Sincronizado() const { return FSincronizado; }

  void SetTipoAvervacao(std::string value) { FTipoAvervacao = std::move(value); }
  void SetNumTransVenda(double value) { FNumTransVenda = value; }
  void SetEnviarSimplesRemessa(bool value) { FEnviarSimplesRemessa = value; }
  void SetNumCarFinal(double value) { FNumCarFinal = value; }
  void SetDataCancelamentoFinal(DateTime value) { FDataCancelamentoFinal = value; }
  void SetNumCarInicial(double value) { FNumCarInicial = value; }
  void SetCfop(std::string value) { FCfop = std::move(value); }
  void SetDataCancelamentoInicial(DateTime value) { FDataCancelamentoInicial = value; }
  void SetDataEmissaoFinal(DateTime value) { FDataEmissaoFinal = value; }
  void SetDataEmissaoInicial(DateTime value) { FDataEmissaoInicial = value; }
  void SetCodVeiculo(std::string value) { FCodVeiculo = std::move(value); }
  void SetNumNotaFinal(double value) { FNumNotaFinal = value; }
  void SetNumNotaInicial(double value) { FNumNotaInicial = value; }
  void SetCodFilial(std::string value) { FCodFilial = std::move(value); }
  void SetFreteDespacho(std::string value) { FFreteDespacho = std::move(value); }
  void SetSincronizado(bool value) { FSincronizado = value; }

 private:
  std::string FTipoAvervacao;
  double FNumTransVenda = 0;
  bool FEnviarSimplesRemessa = false;
  double FNumCarFinal = 0;
  DateTime FDataCancelamentoFinal;
  double FNumCarInicial = 0;
  std::string FCfop;
  DateTime FDataCancelamentoInicial;
  DateTime FDataEmissaoFinal;
  DateTime FDataEmissaoInicial;
  std::string FCodVeiculo;
  double FNumNotaFinal = 0;
  double FNumNotaInicial = 0;
  std::string FCodFilial;
  std::string FFreteDespacho;
  bool FSincronizado = false;
};

}  // namespace vx
