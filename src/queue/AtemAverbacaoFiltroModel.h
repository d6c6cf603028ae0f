#pragma once

#include "vxframework/platform/Clock.h"
#include "vxframework/platform/DateTime.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vx {

// The saved selection filter (row ID 1 of VXINTEGRACAOATEMFILTROAVERBAC) and
// the parameter object of queue processing. Every property is read through
// its getter and written through Set + the property name, which only stores.
//
// Flags are one-character texts: "S" is yes, any other text (lower-case "s",
// "N", the empty text) is no; see Sim().
class TAtemAverbacaoFiltroModel {
 public:
  // The defaults: numbers 0 except NumNotaFinal and NumCarFinal 9999999999,
  // Id 1, the freight and document-kind flags "S", the other texts empty,
  // Sincronizar false, DataFinal today at 00:00 and DataInicial the day
  // before, "today" taken from the clock.
  explicit TAtemAverbacaoFiltroModel(const Clock& clock = Clock::System());

  // The one way a stored yes/no flag is read: exactly "S" is yes.
  static bool Sim(const std::string& flag) { return flag == "S"; }

  // Ten nines: the greatest value of a NUMBER(10,0) column.
  static constexpr double kNumeroMaximo = 9999999999.0;

  double NumTransVenda() const { return FNumTransVenda; }
  const std::string& VeiculoDescricao() const { return FVeiculoDescricao; }
  const std::string& EnviarSimplesRemessa() const { return FEnviarSimplesRemessa; }
  const std::string& VeiculoId() const { return FVeiculoId; }
  const std::string& FilialDescricao() const { return FFilialDescricao; }
  double NumCarFinal() const { return FNumCarFinal; }
  std::int32_t Id() const { return FId; }
  double NumCarInicial() const { return FNumCarInicial; }
  const std::string& FilialId() const { return FFilialId; }
  double NumNotaFinal() const { return FNumNotaFinal; }
  double NumNotaInicial() const { return FNumNotaInicial; }
  const std::string& CfopDescricao() const { return FCfopDescricao; }
  const std::string& EnviarNotasCanceladas() const { return FEnviarNotasCanceladas; }
  const std::string& CfopId() const { return FCfopId; }
  const std::string& TipoAverbacaoCte() const { return FTipoAverbacaoCte; }
  const std::string& TipoAverbacaoNfe() const { return FTipoAverbacaoNfe; }
  const std::string& FreteDespachoCif() const { return FFreteDespachoCif; }
  const std::string& FreteDespachoFob() const { return FFreteDespachoFob; }
  bool Sincronizar() const { return FSincronizar; }
  const DateTime& DataFinal() const { return FDataFinal; }
  const DateTime& DataInicial() const { return FDataInicial; }
  const std::string& FreteDespachoDestinatario() const { return FFreteDespachoDestinatario; }
  const std::string& FreteDespachoSemTransporte() const { return FFreteDespachoSemTransporte; }
  const std::string& FreteDespachoTerceiros() const { return FFreteDespachoTerceiros; }
  const std::string& FreteDespachoRemetente() const { return FFreteDespachoRemetente; }

  void SetNumTransVenda(double value) { FNumTransVenda = value; }
  void SetVeiculoDescricao(std::string value) { FVeiculoDescricao = std::move(value); }
  void SetEnviarSimplesRemessa(std::string value) { FEnviarSimplesRemessa = std::move(value); }
  void SetVeiculoId(std::string value) { FVeiculoId = std::move(value); }
  void SetFilialDescricao(std::string value) { FFilialDescricao = std::move(value); }
  void SetNumCarFinal(double value) { FNumCarFinal = value; }
  void SetId(std::int32_t value) { FId = value; }
  void SetNumCarInicial(double value) { FNumCarInicial = value; }
  void SetFilialId(std::string value) { FFilialId = std::move(value); }
  void SetNumNotaFinal(double value) { FNumNotaFinal = value; }
  void SetNumNotaInicial(double value) { FNumNotaInicial = value; }
  void SetCfopDescricao(std::string value) { FCfopDescricao = std::move(value); }
  void SetEnviarNotasCanceladas(std::string value) { FEnviarNotasCanceladas = std::move(value); }
  void SetCfopId(std::string value) { FCfopId = std::move(value); }
  void SetTipoAverbacaoCte(std::string value) { FTipoAverbacaoCte = std::move(value); }
  void SetTipoAverbacaoNfe(std::string value) { FTipoAverbacaoNfe = std::move(value); }
  void SetFreteDespachoCif(std::string value) { FFreteDespachoCif = std::move(value); }
  void SetFreteDespachoFob(std::string value) { FFreteDespachoFob = std::move(value); }
  void SetSincronizar(bool value) { FSincronizar = value; }
  void SetDataFinal(DateTime value) { FDataFinal = value; }
  void SetDataInicial(DateTime value) { FDataInicial = value; }
  void SetFreteDespachoDestinatario(std::string value) {
    FFreteDespachoDestinatario = std::move(value);
  }
  void SetFreteDespachoSemTransporte(std::string value) {
    FFreteDespachoSemTransporte = std::move(value);
  }
  void SetFreteDespachoTerceiros(std::string value) { FFreteDespachoTerceiros = std::move(value); }
  void SetFreteDespachoRemetente(std::string value) { FFreteDespachoRemetente = std::move(value); }

 private:
  double FNumTransVenda = 0;
  std::string FVeiculoDescricao;
  std::string FEnviarSimplesRemessa;
  std::string FVeiculoId;
  std::string FFilialDescricao;
  double FNumCarFinal = kNumeroMaximo;
  std::int32_t FId = 1;
  double FNumCarInicial = 0;
  std::string FFilialId;
  double FNumNotaFinal = kNumeroMaximo;
  double FNumNotaInicial = 0;
  std::string FCfopDescricao;
  std::string FEnviarNotasCanceladas;
  std::string FCfopId;
  std::string FTipoAverbacaoCte = "S";
  std::string FTipoAverbacaoNfe = "S";
  std::string FFreteDespachoCif = "S";
  std::string FFreteDespachoFob = "S";
  bool FSincronizar = false;
  DateTime FDataFinal;
  DateTime FDataInicial;
  std::string FFreteDespachoDestinatario = "S";
  std::string FFreteDespachoSemTransporte = "S";
  std::string FFreteDespachoTerceiros = "S";
  std::string FFreteDespachoRemetente = "S";
};

}  // namespace vx
