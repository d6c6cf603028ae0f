#pragma once

// A report layout of the engine (KReport's XML) over a table of rows, with
// our report functions in its scripts, pre-rendered and written out: as a
// text file (the text boxes of each page on one character grid) or as a PDF
// file (the engine's print renderer on a PDF printer).

#include "vxframework/db/MemTable.h"
#include "vxframework/reports/CamposRelatorio.h"
#include "vxframework/reports/FonteScriptRelatorio.h"
#include "vxframework/reports/FuncoesRelatorio.h"

#include <QDomDocument>
#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

class KReportPreRenderer;
class ORODocument;
class QPrinter;

namespace vx::framework {

class TVXFerramentas;

class ERelatorio : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The character grid of the text file: the width of a column and the height
// of a line, in the document's units (those of the boxes' positions).
struct TGradeTexto {
  double LarguraColuna;
  double AlturaLinha;
};

class TMotorRelatorio {
 public:
  // `layout`: the layout's XML text. Throws ERelatorio when it is not one.
  TMotorRelatorio(const QString& layout, TVXFerramentas& ferramentas);
  ~TMotorRelatorio();
  TMotorRelatorio(const TMotorRelatorio&) = delete;
  TMotorRelatorio& operator=(const TMotorRelatorio&) = delete;

  void SetDados(db::MemTable tabela) { fDados = std::move(tabela); }
  // The code of the script the layout names.
  void DefinirScript(const QString& nome, const QString& codigo);
  TFuncoesRelatorio& Funcoes() { return *fFuncoes; }

  // Pre-renders the layout afresh (every output needs its own: the print
  // renderer moves what it draws). The document lives until the next call
  // or the end of this object. Throws ERelatorio when the engine fails.
  ORODocument& PreRenderizar();

  // The grid of the text file: a column is the average character width of
  // the font that prints the most characters of the document, a line the
  // line spacing of that font.
  static TGradeTexto Grade(const ORODocument& documento);
  // The pages' text on that grid. A box's text starts at the column its
  // left edge falls on (right-aligned text ends at the column of its right
  // edge, centred text is centred between the two) and is cut one blank
  // before the column of the next box on its line, whether that box prints
  // anything or not. Boxes whose tops lie less than half a line apart share
  // a line; each line of a text of several lines (ended by CR, LF or CR LF)
  // goes one line of its font lower, at the same column. Lines without text
  // are left out, blanks at the end of a line dropped; pages are separated
  // by a form feed.
  static std::string Texto(const ORODocument& documento);
  // The box-drawing characters of `texto` (ConsultaSQL's tables) that the
  // code page cannot write, drawn with ASCII: "-" and "=" across, "|" down,
  // "+" at corners and crossings.
  static std::string DesenhoNaPaginaDeCodigo(const std::string& texto,
                                             const std::string& paginaCodigo);
  // Writes Texto of a fresh pre-render in the code page of the text files
  // (AnsiCodePage), box-drawing characters as DesenhoNaPaginaDeCodigo says.
  void GravarTexto(const std::string& arquivo);
  // Writes a PDF of a fresh pre-render.
  void GravarPdf(const std::string& arquivo);
  // Prints `documento` (a pre-render not printed yet: printing moves what
  // it draws) on `impressora` with the engine's print renderer. Throws
  // ERelatorio when the engine has no print renderer or the printer
  // refuses the document.
  static void ImprimirDocumento(ORODocument& documento, QPrinter& impressora);

 private:
  QDomDocument fLayout;
  db::MemTable fDados;
  QObject fDono;  // the parent of the objects the scripts see
  TFuncoesRelatorio* fFuncoes;
  TCamposRelatorio* fCampos;  // the row being printed, for Campo(nome)
  TFonteScriptRelatorio fScripts;
  std::unique_ptr<KReportPreRenderer> fPreRenderizador;
};

}  // namespace vx::framework
