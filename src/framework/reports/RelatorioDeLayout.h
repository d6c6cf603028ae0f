#pragma once

// A report the print dialogue works on, printed by the engine: a layout
// file's text over a table of rows. The layout it holds is kept as text and
// pre-rendered afresh for each print; the file devices ("text", "pdf")
// write the file the settings name. The screen preview and the printer
// need the widgets' preview window and print dialog, which the user
// interface registers (RegistrarSaidaInterativa): without them a print to
// those devices is refused with ERelatorio.

#include "vxframework/db/MemTable.h"
#include "vxframework/reports/Relatorio.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vx::framework {

class TMotorRelatorio;
class TVXFerramentas;

// The devices that need widgets. `motor` holds the layout and the data; it
// pre-renders afresh for every output (PreRenderizar, GravarPdf), so a
// preview that prints or mails a PDF renders again and shows the new
// document.
class TSaidaInterativa {
 public:
  virtual ~TSaidaInterativa() = default;
  // The preview window ("screen"), shown modally with the settings' zoom,
  // search text and e-mail file.
  virtual void Visualizar(TMotorRelatorio& motor, const TConfiguracaoImpressao& configuracao,
                          const std::string& nomeDocumento) = 0;
  // The printer ("printer"): `impressora` when named and not "Default",
  // else the system's default; the system's print dialog when the settings
  // ask for it.
  virtual void ImprimirNaImpressora(TMotorRelatorio& motor,
                                    const TConfiguracaoImpressao& configuracao,
                                    const std::string& impressora,
                                    const std::string& nomeDocumento) = 0;
};

class TRelatorioDeLayout : public TRelatorioImprimivel {
 public:
  static constexpr std::string_view kDispositivoTexto = "text";
  static constexpr std::string_view kDispositivoPdf = "pdf";
  static constexpr std::string_view kDispositivoTela = "screen";
  static constexpr std::string_view kDispositivoImpressora = "printer";

  // Where every report of the process gets its preview and printer from
  // (the user interface registers it once); an empty one unregisters.
  using TFabricaSaidaInterativa = std::function<std::unique_ptr<TSaidaInterativa>()>;
  static void RegistrarSaidaInterativa(TFabricaSaidaInterativa fabrica);

  // `layout`: the routine's standard layout. Throws ERelatorio when it is
  // not one.
  TRelatorioDeLayout(const std::string& layout, TVXFerramentas& ferramentas);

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
  // The columns of the rows given to SetDados, in their order.
  std::vector<std::string> Colunas() const override;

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
