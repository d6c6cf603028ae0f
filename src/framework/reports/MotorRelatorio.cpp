/*
 * Turns a KReport layout into output files. The constructor parses and checks the XML, passes its
 * content through ProtegerExpressoes and registers the layout's own script. PreRenderizar builds a
 * new pre-renderer on each call and wires it to the rows, the scripts and the two script objects;
 * it brackets generation with the functions' render start and end. Texto places each page's text
 * boxes on a character grid that Grade derives from the dominant font. GravarTexto and GravarPdf
 * each pre-render again, so the previous document is released before every output.
 */
#include "vxframework/reports/MotorRelatorio.h"

#include "vxframework/platform/TextFile.h"
#include "vxframework/reports/FonteDadosMemTable.h"
#include "vxframework/reports/ScriptLayout.h"

#include <KReport3/KReportPreRenderer>
#include <KReport3/KReportRenderObjects>
#include <KReport3/KReportRendererBase>

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <vector>

namespace vx::framework {

namespace {

// The layout's report:content element, whether it is the root or the child
// of the file's kexireport element.
QDomElement Conteudo(const QDomDocument& layout) {
  const QDomElement raiz = layout.documentElement();
  // A layout saved as bare content is used as is; otherwise the first report:content child is
  // taken, which is a null element when there is none, and the constructor rejects that.
  if (raiz.tagName() == QLatin1String("report:content")) {
    return raiz;
  }
  return raiz.firstChildElement(QStringLiteral("report:content"));
}

// One line of a text box's text as the text file places it: the box's
// place and width, the line's top (a box's further lines go one line of its
// font below the other) and its alignment.
struct TTrecho {
  double topo;
  double x;
  double largura;
  QString texto;
  Qt::Alignment alinhamento;
  bool linhaInterna;  // a line of a text of several lines: kept even when empty
  int caixa;          // which box of the page it comes from
};

// The text's lines, whichever way they end (CR LF, CR alone or LF); a text
// that ends with a line break has no empty line after it.
QStringList LinhasDoTexto(const QString& texto) {
  QString normal = texto;
  normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList linhas = normal.split(QLatin1Char('\n'));
  // Every trailing empty line goes, not just one: "a\r\n\r\n" becomes "a\n\n", splits into "a",
  // "", "", and leaves only "a". At least one element always stays, so an empty text gives one
  // empty line.
  while (linhas.size() > 1 && linhas.back().isEmpty()) {
    linhas.removeLast();
  }
  return linhas;
}

// The font of the most characters of the document.
QFont FonteDominante(const ORODocument& documento) {
  // Fonts are keyed by their description, so equal fonts from different boxes add up. Because the
  // comparison is strict, a font that only ties the count never replaces the one chosen first.
  std::map<QString, std::pair<QFont, long>> contagem;  // by the font's description
  QString escolhida;
  long maior = -1;
  for (int p = 0; p < documento.pageCount(); ++p) {
    const OROPage* pagina = documento.page(p);
    for (int i = 0; i < pagina->primitiveCount(); ++i) {
      const auto* caixa = dynamic_cast<const OROTextBox*>(pagina->primitive(i));
      if (!caixa || caixa->text().isEmpty()) {
        continue;
      }
      const QFont fonte = caixa->textStyle().font;
      // try_emplace stores the first QFont seen for a description and only adds characters
      // afterwards.
      auto& [guardada, caracteres] =
          contagem.try_emplace(fonte.toString(), fonte, 0L).first->second;
      caracteres += caixa->text().size();
      if (caracteres > maior) {
        maior = caracteres;
        escolhida = fonte.toString();
      }
    }
  }
  // With no page, or only empty text boxes, nothing is chosen and a default QFont is used.
  return escolhida.isNull() ? QFont() : contagem.at(escolhida).first;
}

}  // namespace

TMotorRelatorio::TMotorRelatorio(const QString& layout, TVXFerramentas& ferramentas)
    : fFuncoes(new TFuncoesRelatorio(ferramentas, &fDono)), fCampos(new TCamposRelatorio(&fDono)) {
  QString erro;
  int linha = 0;
  // The XML is parsed without namespace processing. The parser's message and line are appended
  // only when it gave a message, so a well-formed file without report:content gets the bare
  // message.
  if (!fLayout.setContent(layout, false, &erro, &linha) || Conteudo(fLayout).isNull()) {
    throw ERelatorio("Layout de relatório inválido" +
                     (erro.isEmpty()
                          ? std::string()
                          : ": " + erro.toStdString() + " (linha " + std::to_string(linha) + ")"));
  }
  QDomElement conteudo = Conteudo(fLayout);
  ProtegerExpressoes(conteudo);
  // The script the layout carries runs under the name the layout gives it.
  const QString codigo = CodigoScriptLayout(conteudo);
  if (!codigo.isEmpty()) {
    GravarCodigoScriptLayout(conteudo, codigo);
    fScripts.DefinirScript(NomeScriptLayout(conteudo), codigo);
  }
}

TMotorRelatorio::~TMotorRelatorio() = default;

void TMotorRelatorio::DefinirScript(const QString& nome, const QString& codigo) {
  fScripts.DefinirScript(nome, codigo);
}

ORODocument& TMotorRelatorio::PreRenderizar() {
  // The old pre-renderer is released first, so a failed call leaves no document behind rather than
  // a stale one.
  fPreRenderizador.reset();
  auto preRenderizador = std::make_unique<KReportPreRenderer>(Conteudo(fLayout));
  if (!preRenderizador->isValid()) {
    throw ERelatorio("Layout de relatório inválido");
  }
  PrepararItens(*preRenderizador);
  auto* fonte = new TFonteDadosMemTable(fDados);
  // The same row source is given to fCampos for the length of this render only; both cleanup paths
  // below clear that pointer.
  preRenderizador->setDataSource(fonte);
  preRenderizador->setScriptSource(&fScripts);
  preRenderizador->registerScriptObject(fFuncoes, QString::fromLatin1(kObjetoFuncoes));
  preRenderizador->registerScriptObject(fCampos, QString::fromLatin1(kObjetoCampos));
  // The engine releases the rows when the document is done.
  fCampos->SetFonte(fonte);
  // The failures of the scripts are reported once the render is over, each once.
  fFuncoes->IniciarRenderizacao();
  bool gerado = false;
  try {
    // Success needs both the engine's result and a document actually produced.
    gerado = preRenderizador->generateDocument() && preRenderizador->document();
  } catch (...) {
    // Even when the engine throws, the rows are cleared and the gathered script failures are
    // reported before the exception leaves.
    fCampos->SetFonte(nullptr);
    fFuncoes->EncerrarRenderizacao();
    throw;
  }
  fCampos->SetFonte(nullptr);
  // The failures are reported before the ERelatorio below, so the user sees the script's errors
  // first.
  fFuncoes->EncerrarRenderizacao();
  if (!gerado) {
    throw ERelatorio("Não foi possível gerar o relatório");
  }
  // The pre-renderer is kept only on success; the returned reference lives as long as it does.
  fPreRenderizador = std::move(preRenderizador);
  return *fPreRenderizador->document();
}

TGradeTexto TMotorRelatorio::Grade(const ORODocument& documento) {
  const QFontMetricsF medidas(FonteDominante(documento));
  // Both sizes are clamped to at least 1, so Texto never divides by zero.
  return {std::max(1.0, medidas.averageCharWidth()), std::max(1.0, medidas.lineSpacing())};
}

std::string TMotorRelatorio::Texto(const ORODocument& documento) {
  const TGradeTexto grade = Grade(documento);
  const auto coluna = [&grade](double x) {
    // Rounds to the nearest column and never below 0. With a column of 7.0, x = 24 gives 3.43 and
    // column 3; x = -5 gives -1, which is raised to 0.
    return std::max(0, static_cast<int>(std::lround(x / grade.LarguraColuna)));
  };
  QString texto;
  for (int p = 0; p < documento.pageCount(); ++p) {
    if (p > 0) {
      // Pages are separated by a form feed, with none before the first page.
      texto += QLatin1Char('\f');
    }
    const OROPage* pagina = documento.page(p);
    std::vector<TTrecho> trechos;
    for (int i = 0; i < pagina->primitiveCount(); ++i) {
      const auto* caixa = dynamic_cast<const OROTextBox*>(pagina->primitive(i));
      if (!caixa) {
        continue;
      }
      const QStringList linhas = LinhasDoTexto(caixa->text());
      const double entrelinha = std::max(1.0, QFontMetricsF(caixa->textStyle().font).lineSpacing());
      // The primitive's flags and its text style's alignment are combined, so either one can ask
      // for right or centred placement.
      const Qt::Alignment alinhamento =
          Qt::Alignment(caixa->flags()) | caixa->textStyle().alignment;
      for (int l = 0; l < linhas.size(); ++l) {
        // Each line becomes its own piece, spaced by that box's font. A box at top 100 with a
        // spacing of 12 and three lines gives tops 100, 112 and 124, all tagged with the primitive
        // index i.
        trechos.push_back({caixa->position().y() + l * entrelinha, caixa->position().x(),
                           caixa->size().width(), linhas[l], alinhamento, linhas.size() > 1, i});
      }
    }
    // Lines of the grid: a piece whose top lies less than half a line
    // below the first top of a line is on that line, unless the line holds
    // a piece of its box already.
    std::stable_sort(trechos.begin(), trechos.end(),
                     [](const TTrecho& a, const TTrecho& b) { return a.topo < b.topo; });
    // Pieces are measured against the line's first top, not against their neighbour. With
    // AlturaLinha 12, tops 100, 103 and 106 from different boxes share a line, and 112 starts the
    // next one. Two lines of the same box never share a line.
    std::size_t inicio = 0;
    while (inicio < trechos.size()) {
      std::size_t fim = inicio + 1;
      while (fim < trechos.size() &&
             trechos[fim].topo - trechos[inicio].topo < grade.AlturaLinha / 2 &&
             std::none_of(trechos.begin() + static_cast<long>(inicio),
                          trechos.begin() + static_cast<long>(fim),
                          [&](const TTrecho& t) { return t.caixa == trechos[fim].caixa; })) {
        ++fim;
      }
      std::vector<TTrecho> linha(trechos.begin() + static_cast<long>(inicio),
                                 trechos.begin() + static_cast<long>(fim));
      inicio = fim;
      // The stable sort keeps primitive order among pieces at the same x.
      std::stable_sort(linha.begin(), linha.end(),
                       [](const TTrecho& a, const TTrecho& b) { return a.x < b.x; });
      QString saida;
      bool temTexto = false;
      for (std::size_t t = 0; t < linha.size(); ++t) {
        const TTrecho& trecho = linha[t];
        // A line prints when one of its pieces has text or is an internal line of a multi-line
        // text, so blank lines inside such a text survive. Empty pieces still limit the room of
        // the piece before them.
        temTexto = temTexto || trecho.linhaInterna || !trecho.texto.isEmpty();
        if (trecho.texto.isEmpty()) {
          continue;
        }
        const int primeira = coluna(trecho.x);
        const int ultima = std::max(primeira, coluna(trecho.x + trecho.largura));
        const int tamanho = static_cast<int>(trecho.texto.size());
        int posicao = primeira;
        if (trecho.alinhamento & Qt::AlignRight) {
          // With primeira 10, ultima 30 and 5 characters, right alignment starts at 25 and
          // centring at 10 + 15/2 = 17. A text longer than its box starts at primeira either way.
          posicao = std::max(primeira, ultima - tamanho);
        } else if (trecho.alinhamento & Qt::AlignHCenter) {
          posicao = primeira + std::max(0, (ultima - primeira - tamanho) / 2);
        }
        // The next box (empty or not) ends the room, one blank before it.
        int espaco = tamanho;
        if (t + 1 < linha.size()) {
          // The next piece may be an empty one. If it starts at column 20 and this one at 17, the
          // room is min(5, 20 - 1 - 17) = 2 characters.
          espaco = std::min(espaco, std::max(0, coluna(linha[t + 1].x) - 1 - posicao));
        }
        if (espaco <= 0) {
          continue;
        }
        if (saida.size() < posicao + espaco) {
          // The output is padded with spaces up to the end of this piece; replace then overwrites
          // anything an earlier piece wrote there.
          saida = saida.leftJustified(posicao + espaco, QLatin1Char(' '));
        }
        saida.replace(posicao, espaco, trecho.texto.left(espaco));
      }
      if (temTexto) {
        while (saida.endsWith(QLatin1Char(' '))) {
          saida.chop(1);
        }
        texto += saida + QLatin1Char('\n');
      }
    }
  }
  // The text is returned as UTF-8, which GravarTexto converts to the code page.
  return texto.toStdString();
}

std::string TMotorRelatorio::DesenhoNaPaginaDeCodigo(const std::string& texto,
                                                     const std::string& paginaCodigo) {
  QString resultado = QString::fromStdString(texto);
  // Each distinct character is asked of ToCodePage only once per call.
  std::map<char16_t, QChar> trocas;
  for (QChar& c : resultado) {
    const char16_t codigo = c.unicode();
    // Only characters from U+2500 to U+257F are examined; everything else passes unchanged.
    if (codigo < 0x2500 || codigo > 0x257F) {
      continue;
    }
    auto troca = trocas.find(codigo);
    if (troca == trocas.end()) {
      QChar ascii = c;
      // A character that ToCodePage turns into "?" is replaced; one the code page can write is
      // kept as it is.
      if (ToCodePage(QString(c).toStdString(), paginaCodigo) == "?") {
        static const QString horizontais = QStringLiteral("─━┄┅┈┉╌╍╴╶╸╺╼╾");
        static const QString verticais = QStringLiteral("│┃┆┇┊┋╎╏║╵╷╹╻╽╿");
        ascii = codigo == 0x2550          ? QLatin1Char('=')
                : horizontais.contains(c) ? QLatin1Char('-')
                : verticais.contains(c)   ? QLatin1Char('|')
                                          : QLatin1Char('+');
      }
      troca = trocas.emplace(codigo, ascii).first;
    }
    c = troca->second;
  }
  return resultado.toStdString();
}

void TMotorRelatorio::GravarTexto(const std::string& arquivo) {
  // The same code page serves both the replacement test and the final conversion, so only
  // characters it cannot write are replaced.
  const std::string paginaCodigo = AnsiCodePage();
  const std::string texto =
      ToCodePage(DesenhoNaPaginaDeCodigo(Texto(PreRenderizar()), paginaCodigo), paginaCodigo);
  // The file is closed before the check, so a failure while flushing the last data also counts.
  std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
  saida << texto;
  saida.close();
  if (!saida) {
    throw ERelatorio("Não foi possível gravar o arquivo " + arquivo);
  }
}

void TMotorRelatorio::GravarPdf(const std::string& arquivo) {
  ORODocument& documento = PreRenderizar();
  // A new high-resolution PDF printer is used each time. Only ERelatorio is re-raised with the
  // file's name; other exceptions pass through unchanged.
  QPrinter impressora(QPrinter::HighResolution);
  impressora.setOutputFormat(QPrinter::PdfFormat);
  impressora.setOutputFileName(QString::fromStdString(arquivo));
  try {
    ImprimirDocumento(documento, impressora);
  } catch (const ERelatorio& erro) {
    throw ERelatorio("Não foi possível gravar o arquivo " + arquivo + ": " + erro.what());
  }
}

void TMotorRelatorio::ImprimirDocumento(ORODocument& documento, QPrinter& impressora) {
  KReportRendererFactory fabrica;
  const std::unique_ptr<KReportRendererBase> renderizador(
      fabrica.createInstance(QStringLiteral("print")));
  if (!renderizador) {
    throw ERelatorio("O motor de relatórios não tem a saída de impressão");
  }
  QPainter pintor;
  KReportRendererContext contexto;
  contexto.setPrinter(&impressora);
  contexto.setPainter(&pintor);
  const bool ok = renderizador->render(contexto, &documento);
  // The painter is ended only if the renderer left it active; ending it completes the printer's
  // output.
  if (pintor.isActive()) {
    pintor.end();
  }
  // The error is raised only after the painter has been ended.
  if (!ok) {
    throw ERelatorio("A impressora recusou o relatório");
  }
}

}  // namespace vx::framework
