#pragma once

#include "vxframework/platform/Clock.h"
#include "vxframework/platform/DateTime.h"

#include <string>
#include <utility>

namespace vx {

// The filter of the log listing: a range of days, branches, transaction,
// invoice and load number ranges, and accepted or refused calls.
class TAtemLogFiltrosModel {
 public:
  // Both days are today on the clock; no branch; every number 0; all rows.
  explicit TAtemLogFiltrosModel(const Clock& clock = Clock::System());

  DateTime DtLogInicial() const { return FDtLogInicial; }
  DateTime DtLogFinal() const { return FDtLogFinal; }
  // Branch codes separated by ","; "99" means every branch.
  const std::string& CodFilial() const { return FCodFilial; }
  double NumTransVenda() const { return FNumTransVenda; }
  // 0 every row, 1 rows without error code, 2 rows with one.
  int TipoLog() const { return FTipoLog; }
  double NumTransVendafim() const { return FNumTransVendafim; }
  double NumNotaIni() const { return FNumNotaIni; }
  double NumNotaFim() const { return FNumNotaFim; }
  double NumCarIni() const { return FNumCarIni; }
  double NumCarFim() const { return FNumCarFim; }

  void SetDtLogInicial(DateTime value) { FDtLogInicial = value; }
  void SetDtLogFinal(DateTime value) { FDtLogFinal = value; }
  void SetCodFilial(std::string value) { FCodFilial = std::move(value); }
  void SetNumTransVenda(double value) { FNumTransVenda = value; }
  void SetTipoLog(int value) { FTipoLog = value; }
  void SetNumTransVendafim(double value) { FNumTransVendafim = value; }
  void SetNumNotaIni(double value) { FNumNotaIni = value; }
  void SetNumNotaFim(double value) { FNumNotaFim = value; }
  void SetNumCarIni(double value) { FNumCarIni = value; }
  void SetNumCarFim(double value) { FNumCarFim = value; }

 private:
  DateTime FDtLogInicial;
  DateTime FDtLogFinal;
  std::string FCodFilial;
  double FNumTransVenda = 0;
  int FTipoLog = 0;
  double FNumTransVendafim = 0;
  double FNumNotaIni = 0;
  double FNumNotaFim = 0;
  double FNumCarIni = 0;
  double FNumCarFim = 0;
};

}  // namespace vx
