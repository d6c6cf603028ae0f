#include "framework/reports/MotorRelatorio.h"

#include "framework/reports/FonteDadosMemTable.h"
#include "framework/reports/ScriptLayout.h"
#include "platform/TextFile.h"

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
  if (raiz.tagName() == QLatin1String("report:content")) {
    return raiz;
  }
  return raiz.firstChildElement(QStringLiteral("report:content"));
}

struct TCaixa {
  double x;
  QString texto;
  double largura;  // of one character of its font
};

}  // namespace

TMotorRelatorio::TMotorRelatorio(const QString& layout, TVXFerramentas& ferramentas)
    : fFuncoes(new TFuncoesRelatorio(ferramentas, &fDono)), fCampos(new TCamposRelatorio(&fDono)) {
  QString erro;
  int linha = 0;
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
  fPreRenderizador.reset();
  auto preRenderizador = std::make_unique<KReportPreRenderer>(Conteudo(fLayout));
  if (!preRenderizador->isValid()) {
    throw ERelatorio("Layout de relatório inválido");
  }
  auto* fonte = new TFonteDadosMemTable(fDados);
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
    gerado = preRenderizador->generateDocument() && preRenderizador->document();
  } catch (...) {
    fCampos->SetFonte(nullptr);
    fFuncoes->EncerrarRenderizacao();
    throw;
  }
  fCampos->SetFonte(nullptr);
  fFuncoes->EncerrarRenderizacao();
  if (!gerado) {
    throw ERelatorio("Não foi possível gerar o relatório");
  }
  fPreRenderizador = std::move(preRenderizador);
  return *fPreRenderizador->document();
}

std::string TMotorRelatorio::Texto(const ORODocument& documento) {
  QString texto;
  for (int p = 0; p < documento.pageCount(); ++p) {
    if (p > 0) {
      texto += QLatin1Char('\f');
    }
    const OROPage* pagina = documento.page(p);
    std::map<long, std::vector<TCaixa>> linhas;  // by their top
    for (int i = 0; i < pagina->primitiveCount(); ++i) {
      const auto* caixa = dynamic_cast<const OROTextBox*>(pagina->primitive(i));
      if (!caixa || caixa->text().isEmpty()) {
        continue;
      }
      const QFontMetricsF medidas(caixa->textStyle().font);
      const double largura = std::max(1.0, medidas.averageCharWidth());
      linhas[std::lround(caixa->position().y())].push_back(
          {caixa->position().x(), caixa->text(), largura});
    }
    for (auto& [topo, caixas] : linhas) {
      std::stable_sort(caixas.begin(), caixas.end(),
                       [](const TCaixa& a, const TCaixa& b) { return a.x < b.x; });
      QString linha;
      for (const TCaixa& caixa : caixas) {
        const int coluna = int(std::lround(caixa.x / caixa.largura));
        if (!linha.isEmpty()) {
          linha += QLatin1Char(' ');
        }
        if (linha.size() < coluna) {
          linha = linha.leftJustified(coluna, QLatin1Char(' '));
        }
        linha += QString(caixa.texto).replace(QLatin1Char('\r'), QLatin1Char('\n'));
      }
      texto += linha + QLatin1Char('\n');
    }
  }
  return texto.toStdString();
}

void TMotorRelatorio::GravarTexto(const std::string& arquivo) {
  const std::string texto = ToCodePage(Texto(PreRenderizar()), AnsiCodePage());
  std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
  saida << texto;
  saida.close();
  if (!saida) {
    throw ERelatorio("Não foi possível gravar o arquivo " + arquivo);
  }
}

void TMotorRelatorio::GravarPdf(const std::string& arquivo) {
  ORODocument& documento = PreRenderizar();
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
  if (pintor.isActive()) {
    pintor.end();
  }
  if (!ok) {
    throw ERelatorio("A impressora recusou o relatório");
  }
}

}  // namespace vx::framework
