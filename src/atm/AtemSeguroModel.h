/*
 * Holds one endorsement's insurer data as plain values with getters and setters.
 * TAtemSeguraRepository::Atualizar copies one, replaces its four texts with cut versions and binds
 * each field to its VXNFSAID column. TAtemWebService fills one from AT&M's answer.
 */
#pragma once

#include <string>
#include <utility>

namespace vx {

// The insurer's data of an accepted endorsement, as written into the
// invoice header (VXNFSAID).
class TAtemSeguroModel {
 public:
  TAtemSeguroModel();

  const std::string& NumeroAverbacao() const { return FNumeroAverbacao; }
  const std::string& NumApolice() const { return FNumApolice; }
  const std::string& CNPJSeguradora() const { return FCNPJSeguradora; }
  double ValorAverbado() const { return FValorAverbado; }
  const std::string& NomeSeguradora() const { return FNomeSeguradora; }

  void SetNumeroAverbacao(std::string value) { FNumeroAverbacao = std::move(value); }
  void SetNumApolice(std::string value) { FNumApolice = std::move(value); }
  void SetCNPJSeguradora(std::string value) { FCNPJSeguradora = std::move(value); }
  void SetValorAverbado(double value) { FValorAverbado = value; }
  void SetNomeSeguradora(std::string value) { FNomeSeguradora = std::move(value); }

 private:
  std::string FNumeroAverbacao;
  std::string FNumApolice;
  std::string FCNPJSeguradora;
  // Zero until set; Atualizar binds it as VLRAVERBACAO even when it was never set.
  double FValorAverbado = 0;
  std::string FNomeSeguradora;
};

}  // namespace vx
