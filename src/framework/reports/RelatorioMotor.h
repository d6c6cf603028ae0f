#pragma once

// A report the print dialogue works on, printed by the engine: a layout
// file's text over a table of rows. The layout it holds is kept as text and
// pre-rendered afresh for each print; the file devices ("text", "pdf")
// write the file the settings name. The screen preview and the printer
// need the widgets' print and preview windows: without them a print to
// those devices is refused with ERelatorio.

#include "db/MemTable.h"
#include "framework/reports/uRelatorio.h"

#include <optional>
#include <string>

namespace vx::framework {

class TVXFerramentas;

class TRelatorioMotor : public TRelatorioImprimivel {
 public:
  static constexpr std::string_view kDispositivoTexto = "text";
  static constexpr std::string_view kDispositivoPdf = "pdf";

  // `layout`: the routine's standard layout. Throws ERelatorio when it is
  // not one.
  TRelatorioMotor(const std::string& layout, TVXFerramentas& ferramentas);

  // The rows to print; a report without them reads no data set.
  void SetDados(db::MemTable tabela) { fDados = std::move(tabela); }

  TEstadoDados EstadoDados() const override;
  bool ControlesDesabilitados() const override { return fControlesDesabilitados; }
  void DesabilitarControles() override { fControlesDesabilitados = true; }
  void HabilitarControles() override { fControlesDesabilitados = false; }
  std::string Layout() const override { return fLayout; }
  void CarregarLayout(const std::string& texto) override;
  std::string ArquivoLayout() const override { return fArquivoLayout; }
  void SetArquivoLayout(const std::string& arquivo) override { fArquivoLayout = arquivo; }
  std::string NomeDocumento() const override { return fNomeDocumento; }
  void SetNomeDocumento(const std::string& nome) override { fNomeDocumento = nome; }
  std::string Impressora() const { return fImpressora; }
  void SetImpressora(const std::string& nome) override { fImpressora = nome; }
  void Imprimir(const TConfiguracaoImpressao& configuracao) override;

 private:
  TVXFerramentas& fFerramentas;
  std::string fLayout;
  std::optional<db::MemTable> fDados;
  bool fControlesDesabilitados = false;
  std::string fArquivoLayout;
  std::string fNomeDocumento;
  std::string fImpressora;
};

}  // namespace vx::framework
