#include "JanelaDesk.h"

#include "CamposDesk.h"
#include "ControladorDesk.h"
#include "RelatorioAverbacoes.h"
#include "TipoEnvioDesk.h"
#include "VisorResposta.h"
#include "schema/ValidacaoConfiguracao.h"
#include "ui/FormularioQt.h"
#include "ui/FrmPesquisar.h"
#include "ui/PesquisarEditButton.h"
#include "ui/TextoQt.h"
#include "vxframework/platform/Text.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/search/DataSetPesquisa.h"
#include "vxframework/search/Pesquisar.h"
#include "vxframework/services/ContextoRotina.h"
#include "vxframework/services/VXLinguas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace vx::desk {

namespace {

// The code fields of the filter page: a row (label above the edit) each.
constexpr int kAlturaLinhaCodigos = 46;
constexpr int kLarguraDescricaoCodigos = 520;
constexpr int kLarguraCodigos = 8 + 100 + 2 + 25 + 27 + kLarguraDescricaoCodigos + 8;
// The log page's branch field: room for its label on the left, the code,
// the button and the description.
constexpr int kEsquerdaFiliaisLog = 100;
constexpr int kLarguraCodigoLog = 70;
constexpr int kLarguraDescricaoLog = 220;

// The filter's numbers (invoice, load, transaction) are whole numbers of up
// to 10 digits.
constexpr int kDigitosNumero = 10;

using ui::DeQt;
using ui::ParaQt;

// The digits of a whole number.
int Digitos(std::uint64_t maior) {
  return static_cast<int>(std::to_string(maior).size());
}

// A stored kind in the routine's language: its words translated, with the
// stored code in parentheses when `comCodigo`; a code that is none of the
// kinds as it is.
std::string TipoTraduzido(TControladorDesk& controlador, const std::string& codigo,
                          bool comCodigo) {
  const auto tipo = TipoEnvioDe(codigo);
  if (!tipo) {
    return codigo;
  }
  std::string texto = controlador.Texto(TipoEnvioEmPalavras(*tipo));
  return comCodigo ? texto + " (" + codigo + ")" : texto;
}

// A kind column: the kind in words, its stored code in the tooltip.
ui::TModeloMemTable::Coluna ColunaTipo(TControladorDesk& controlador, const QString& titulo) {
  return {"TIPOENVIO", titulo,
          [&controlador](const QString& codigo) {
            return ParaQt(TipoTraduzido(controlador, DeQt(codigo), false));
          },
          [&controlador](const QString& codigo) {
            return ParaQt(TipoTraduzido(controlador, DeQt(codigo), true));
          }};
}

QDate ParaData(const DateTime& dia) {
  return QDate(dia.year, dia.month, dia.day);
}

DateTime DeData(const QDate& data) {
  DateTime dia;
  dia.year = data.year();
  dia.month = data.month();
  dia.day = data.day();
  return dia;
}

QString DataHora(const DateTime& quando) {
  if (quando.IsZero()) {
    return {};
  }
  return QStringLiteral("%1/%2/%3 %4:%5:%6")
      .arg(quando.day, 2, 10, QLatin1Char('0'))
      .arg(quando.month, 2, 10, QLatin1Char('0'))
      .arg(quando.year, 4, 10, QLatin1Char('0'))
      .arg(quando.hour, 2, 10, QLatin1Char('0'))
      .arg(quando.minute, 2, 10, QLatin1Char('0'))
      .arg(quando.second, 2, 10, QLatin1Char('0'));
}

// A value as the desk's grids keep it in text: a date in full (a date
// column, named DT..., holds on SQLite its ISO text), a whole number without
// decimals and any other with two, a text as it is, NULL empty.
QString TextoDaCelula(const db::Value& valor, const db::MemTable::Column& coluna) {
  const bool data = coluna.name.size() >= 2 && db::SameName(coluna.name.substr(0, 2), "DT");
  if (data && std::holds_alternative<std::string>(valor)) {
    try {
      return DataHora(DateTime::ParseIso(std::get<std::string>(valor)));
    } catch (const std::invalid_argument&) {
      return ParaQt(std::get<std::string>(valor));
    }
  }
  return std::visit(
      [](const auto& v) -> QString {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, std::string>) {
          return ParaQt(v);
        } else if constexpr (std::is_same_v<T, double>) {
          if (std::floor(v) == v && std::fabs(v) < 1e15) {
            return QString::number(static_cast<long long>(v));
          }
          return QString::number(v, 'f', 2);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return QString::number(static_cast<long long>(v));
        } else {
          return DataHora(v);
        }
      },
      valor);
}

// A grid of the desk: its columns over the rows the controller hands over,
// values in the desk's text (TextoDaCelula), every column to the left.
ui::TModeloMemTable* ModeloDesk(std::vector<ui::TModeloMemTable::Coluna> colunas, QObject* pai) {
  for (auto& coluna : colunas) {
    coluna.alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
  }
  auto* modelo = new ui::TModeloMemTable(pai);
  modelo->SetTextoDoValor(TextoDaCelula);
  modelo->SetColunas(std::move(colunas));
  return modelo;
}

// How a code field of the filter page searches: its script (the statement
// and one block per variant, PARAM1 being the typed key), the variants, the
// grid's columns and the columns copied into the code and description.
struct TBuscaCodigos {
  const char* titulo;
  const char* caption;
  std::vector<std::string> script;
  std::vector<std::pair<const char*, framework::TFieldType>> variantes;
  std::vector<framework::TColunaPesquisa> colunas;
  const char* coluna1;
  const char* coluna2;
  framework::TTipoEntrada entrada;
};

// Branches come from the ERP's branch register; vehicles and CFOP codes are
// those that the loads (VXCARREG) and the invoice items (VXMOV) carry, the
// tables the service's listing reads, each once with how often it is used as
// its description (a multiple choice takes the column after the code as the
// description). A multiple-choice search runs its statement in upper case,
// literals included: the words of a description are put back in lower case
// by the database (LOWER), so they read as written.
const TBuscaCodigos& Busca(int codigos) {
  using framework::TFieldType;
  static const TBuscaCodigos kBuscas[] = {
      {"Pesquisa de filiais",
       "Filiais:",
       {"BEGIN SELECT", "SELECT CODIGO, RAZAOSOCIAL", "  FROM VXFILIAL",
        " WHERE DTEXCLUSAO IS NULL", "END", "BEGIN 00", "   AND CODIGO = :PARAM1",
        " ORDER BY CODIGO", "END", "BEGIN 01",
        "   AND UPPER(RAZAOSOCIAL) LIKE UPPER(COALESCE(:PARAM1, '')) || '%'",
        " ORDER BY RAZAOSOCIAL", "END"},
       {{"Código", TFieldType::ftString}, {"Razão social", TFieldType::ftString}},
       {{"CODIGO", "Código", 60}, {"RAZAOSOCIAL", "Razão social", 320}},
       "CODIGO",
       "RAZAOSOCIAL",
       framework::TTipoEntrada::tpString},
      {"Pesquisa de veículos",
       "Veículos:",
       {"BEGIN SELECT", "SELECT CODVEICULO, USO", "  FROM (SELECT CODVEICULO,",
        "               CAST(COUNT(*) AS VARCHAR(10)) || LOWER(' carregamento(s)') USO",
        "          FROM VXCARREG GROUP BY CODVEICULO) V", " WHERE CODVEICULO IS NOT NULL", "END",
        "BEGIN 00", "   AND CODVEICULO = :PARAM1", " ORDER BY CODVEICULO", "END", "BEGIN 01",
        "   AND CAST(CODVEICULO AS VARCHAR(10)) LIKE COALESCE(:PARAM1, '') || '%'",
        " ORDER BY CODVEICULO", "END"},
       {{"Código", TFieldType::ftInteger}, {"Código começando com", TFieldType::ftString}},
       {{"CODVEICULO", "Veículo", 120}, {"USO", "Uso", 200}},
       "CODVEICULO",
       "USO",
       framework::TTipoEntrada::tpInteger},
      {"Pesquisa de CFOP",
       "CFOP:",
       {"BEGIN SELECT", "SELECT CODFISCAL, USO", "  FROM (SELECT CODFISCAL,",
        "               CAST(COUNT(*) AS VARCHAR(10)) || LOWER(' item(ns) de nota') USO",
        "          FROM VXMOV GROUP BY CODFISCAL) M", " WHERE CODFISCAL IS NOT NULL", "END",
        "BEGIN 00", "   AND CODFISCAL = :PARAM1", " ORDER BY CODFISCAL", "END", "BEGIN 01",
        "   AND CAST(CODFISCAL AS VARCHAR(10)) LIKE COALESCE(:PARAM1, '') || '%'",
        " ORDER BY CODFISCAL", "END"},
       {{"Código", TFieldType::ftInteger}, {"Código começando com", TFieldType::ftString}},
       {{"CODFISCAL", "CFOP", 120}, {"USO", "Uso", 200}},
       "CODFISCAL",
       "USO",
       framework::TTipoEntrada::tpInteger},
  };
  return kBuscas[codigos];
}

// The codes a field stands for, as the controller takes them ("1,2", one
// code, or empty for all): the chosen list when it shows MULTIPLOS, the code
// its look-up found otherwise. A text typed since the last look-up is looked
// up first (a typed list becomes a multiple choice). None: the field holds
// a text that is no choice (a code or list the search did not find), which
// must never be taken as "all".
std::optional<std::string> CodigosDoCampo(ui::TPesquisarEditButton& campo) {
  framework::TPesquisar* pesquisa = campo.Pesquisar();
  if (!campo.text().trimmed().isEmpty() && campo.text() != campo.ValorParamPsq()) {
    campo.Atualizar();
  }
  const std::string texto(TrimBlanks(DeQt(campo.text())));
  if (texto.empty()) {
    return std::string();
  }
  const framework::TSelecionados& escolha = pesquisa->Selecionados();
  if (texto == framework::kTextoMultiplos) {
    if (escolha.Total == 0) {
      return std::nullopt;
    }
    return pesquisa->GetSelecionados(1, ",", false);
  }
  if (escolha.Total == 1 && !escolha.Campo1.empty() &&
      TrimBlanks(framework::TextoDoValor(escolha.Campo1.front())) == texto) {
    return texto;
  }
  return std::nullopt;
}

// Shows stored codes ("1,2,5", one code or none) in a field, without a word
// for codes the register lost: a multiple choice keeps them (the search
// dialog shows them ticked), and a single code the search does not find (a
// branch since excluded) stays in the field as the choice, so the next save
// keeps it.
void MostrarCodigos(ui::TPesquisarEditButton& campo, const std::string& codigos,
                    const QString& naoEncontrado) {
  campo.Clear();
  const std::vector<std::string> lista = framework::CodigosDaLista(codigos);
  if (lista.empty()) {
    return;
  }
  const bool avisar = campo.ExibirMsgNaoEncontrado();
  campo.SetExibirMsgNaoEncontrado(false);
  campo.SetSelecionados(lista, false);
  campo.SetExibirMsgNaoEncontrado(avisar);
  if (lista.size() == 1 && campo.Pesquisar()->Selecionados().Total == 0) {
    campo.setText(ParaQt(lista.front()));
    campo.Pesquisar()->SetSelecionados(lista, false);
    campo.PesquisarEdit()->SetTexto(naoEncontrado);
  }
}

}  // namespace

struct TJanelaDesk::TPesquisaCodigos {
  TPesquisaCodigos(framework::TContextoRotina& contexto, const char* nome)
      : dados(contexto.Sessao()), pesquisa(&contexto, nome) {
    pesquisa.SetDataSet(&dados);
  }
  framework::TDataSetPesquisa dados;
  framework::TPesquisar pesquisa;
};

TJanelaDesk::TJanelaDesk(TControladorDesk& controlador, framework::TVXLinguas& linguas,
                         QWidget* parent)
    : QMainWindow(parent), fcontrolador(controlador), flinguas(linguas) {
  // Every search of the desk shows the framework's search dialog.
  ui::TfrmPesquisar::RegistrarComoPadrao();
  setObjectName("JanelaDesk");
  fpaginas = new QTabWidget(this);
  fpaginas->setObjectName("Paginas");
  fpaginas->addTab(PaginaConfiguracao(), S("Configuração"));
  fpaginas->addTab(PaginaFiliais(), S("Filiais"));
  fpaginas->addTab(PaginaFiltro(), S("Filtro de averbação"));
  fpaginas->addTab(PaginaLog(), S("Log das transações"));
  fpaginas->addTab(PaginaFila(), S("Fila"));
  setCentralWidget(fpaginas);
  resize(980, 640);
  // The captions are written in Portuguese and the live form is translated
  // as a whole, before any data is shown; the title carries the routine's
  // code, so it is translated on its own.
  ui::TraduzirFormulario(flinguas, *this);
  setWindowTitle(T("Averbação de cargas AT&M") + QStringLiteral(" - ") +
                 T("Rotina %1").arg(fcontrolador.CodRotina()));
  Recarregar();
}

TJanelaDesk::~TJanelaDesk() {
  // The code fields go before the searches they point to.
  delete takeCentralWidget();
}

QString TJanelaDesk::T(const char* texto) const {
  return ParaQt(fcontrolador.Texto(texto));
}

QString TJanelaDesk::S(const char* texto) {
  return QString::fromUtf8(texto);
}

template <class F>
bool TJanelaDesk::Executar(F&& acao) {
  try {
    acao();
    return true;
  } catch (const ERecusa& e) {
    // Both come translated by the controller: shown as they are.
    flinguas.MostrarPronto(framework::TMsgDlgType::mtWarning, e.what());
  } catch (const EErroBanco& e) {
    flinguas.MostrarPronto(framework::TMsgDlgType::mtError, e.what());
  }
  return false;
}

QCheckBox* TJanelaDesk::Marca(const char* nome, const char* texto) {
  auto* marca = new QCheckBox(S(texto));
  marca->setObjectName(nome);
  marca->setEnabled(fcontrolador.PodeAlterar());
  return marca;
}

QPushButton* TJanelaDesk::Botao(const char* nome, const char* texto) {
  auto* botao = new QPushButton(S(texto));
  botao->setObjectName(nome);
  return botao;
}

QLabel* TJanelaDesk::AvisoSomenteLeitura(const char* nome, const char* texto) {
  auto* aviso = new QLabel(S(texto));
  aviso->setObjectName(nome);
  aviso->setWordWrap(true);
  return aviso;
}

void TJanelaDesk::Recarregar() {
  CarregarConfiguracao();
  CarregarFiliais();
  CarregarFiltro();
  PesquisarLog();
  CarregarFila();
}

// ---- configuration ----

QWidget* TJanelaDesk::PaginaConfiguracao() {
  auto* pagina = new QWidget;
  pagina->setObjectName("PaginaConfiguracao");
  auto* form = new QFormLayout;
  const bool editavel = fcontrolador.PodeAlterar();
  const auto campo = [&](const char* nome) {
    auto* edit = new QLineEdit;
    edit->setObjectName(nome);
    AparenciaSomenteLeitura(*edit, !editavel);
    return edit;
  };
  fedEndereco = campo("edEndereco");
  fedEndereco->setPlaceholderText(T("vazio: o endereço do próprio AT&M"));
  fedUsuario = campo("edUsuario");
  fedSenha = campo("edSenha");
  fedSenha->setEchoMode(QLineEdit::Password);
  fedIntervalo = campo("edIntervalo");
  LarguraDigitos(*fedIntervalo, Digitos(TValidacaoConfiguracao::kIntervaloMaximo));
  flbUltimoSincronismo = new QLabel;
  flbUltimoSincronismo->setObjectName("lbUltimoSincronismo");
  // A label of its own, without a shortcut key: "AT&M" keeps its "&".
  form->addRow(new QLabel(S("Endereço do serviço AT&M:")), fedEndereco);
  form->addRow(S("Usuário:"), fedUsuario);
  form->addRow(S("Senha:"), fedSenha);
  form->addRow(S("Intervalo de sincronismo (minutos):"), fedIntervalo);
  form->addRow(S("Último sincronismo:"), flbUltimoSincronismo);

  auto* gravar = Botao("btGravarConfiguracao", "Gravar");
  gravar->setEnabled(editavel);
  connect(gravar, &QPushButton::clicked, this, [this] { GravarConfiguracao(); });
  auto* layout = new QVBoxLayout(pagina);
  layout->addLayout(form);
  if (!editavel) {
    layout->addWidget(AvisoSomenteLeitura(
        "lbSomenteLeitura", "Somente leitura: o usuário não tem a permissão 1 da rotina."));
  }
  layout->addWidget(gravar, 0, Qt::AlignLeft);
  layout->addStretch();
  return pagina;
}

void TJanelaDesk::CarregarConfiguracao() {
  Executar([&] {
    const auto tela = fcontrolador.Configuracao();
    fedEndereco->setText(ParaQt(tela.endereco));
    fedUsuario->setText(ParaQt(tela.usuario));
    fedSenha->setText(ParaQt(tela.senha));
    fedIntervalo->setText(ParaQt(tela.intervalo));
    flbUltimoSincronismo->setText(tela.existe ? DataHora(tela.ultimoSincronismo)
                                              : T("sem configuração: o serviço fica parado"));
  });
}

void TJanelaDesk::GravarConfiguracao() {
  TConfiguracaoTela tela;
  tela.endereco = DeQt(fedEndereco->text());
  tela.usuario = DeQt(fedUsuario->text());
  tela.senha = DeQt(fedSenha->text());
  tela.intervalo = DeQt(fedIntervalo->text());
  if (Executar([&] { fcontrolador.SalvarConfiguracao(tela); })) {
    CarregarConfiguracao();
    flinguas.Informar("Configuração gravada.");
  }
}

// ---- branches ----

QWidget* TJanelaDesk::PaginaFiliais() {
  auto* pagina = new QWidget;
  pagina->setObjectName("PaginaFiliais");
  fgradeFiliais = new QTableWidget(0, 2);
  fgradeFiliais->setObjectName("gradeFiliais");
  fgradeFiliais->setHorizontalHeaderLabels({S("Filial"), S("Código AT&M")});
  fgradeFiliais->horizontalHeader()->setStretchLastSection(true);
  const bool editavel = fcontrolador.PodeAlterar();
  if (!editavel) {
    fgradeFiliais->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AparenciaSomenteLeitura(*fgradeFiliais);
  }
  auto* incluir = Botao("btIncluirFilial", "Incluir linha");
  auto* excluir = Botao("btExcluirFilial", "Excluir linha");
  auto* gravar = Botao("btGravarFiliais", "Gravar");
  for (auto* botao : {incluir, excluir, gravar}) {
    botao->setEnabled(editavel);
  }
  connect(incluir, &QPushButton::clicked, this,
          [this] { fgradeFiliais->insertRow(fgradeFiliais->rowCount()); });
  connect(excluir, &QPushButton::clicked, this, [this] {
    if (fgradeFiliais->currentRow() >= 0) {
      fgradeFiliais->removeRow(fgradeFiliais->currentRow());
    }
  });
  connect(gravar, &QPushButton::clicked, this, [this] { GravarFiliais(); });
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(incluir);
  botoes->addWidget(excluir);
  botoes->addStretch();
  botoes->addWidget(gravar);
  auto* layout = new QVBoxLayout(pagina);
  layout->addWidget(
      new QLabel(S("Código AT&M de cada filial; uma filial sem código não é "
                   "enviada.")));
  layout->addWidget(fgradeFiliais);
  if (!editavel) {
    layout->addWidget(AvisoSomenteLeitura(
        "lbSomenteLeituraFiliais", "Somente leitura: o usuário não tem a permissão 1 da rotina."));
  }
  layout->addLayout(botoes);
  return pagina;
}

void TJanelaDesk::CarregarFiliais() {
  Executar([&] {
    const auto filiais = fcontrolador.Filiais();
    fgradeFiliais->setRowCount(static_cast<int>(filiais.size()));
    for (std::size_t i = 0; i < filiais.size(); ++i) {
      const int linha = static_cast<int>(i);
      fgradeFiliais->setItem(linha, 0, new QTableWidgetItem(ParaQt(filiais[i].codFilial)));
      fgradeFiliais->setItem(linha, 1, new QTableWidgetItem(ParaQt(filiais[i].codAtem)));
    }
  });
}

void TJanelaDesk::GravarFiliais() {
  std::vector<TFilialAtem> filiais;
  for (int linha = 0; linha < fgradeFiliais->rowCount(); ++linha) {
    const auto texto = [&](int coluna) {
      const auto* item = fgradeFiliais->item(linha, coluna);
      return item ? DeQt(item->text()) : std::string();
    };
    filiais.push_back({texto(0), texto(1)});
  }
  if (Executar([&] { fcontrolador.SalvarFiliais(filiais); })) {
    CarregarFiliais();
    flinguas.Informar("Códigos AT&M das filiais gravados.");
  }
}

// ---- saved filter ----

QWidget* TJanelaDesk::PaginaFiltro() {
  auto* pagina = new QWidget;
  pagina->setObjectName("PaginaFiltro");
  const bool editavel = fcontrolador.PodeAlterar();
  const auto campo = [&](const char* nome) {
    auto* edit = new QLineEdit;
    edit->setObjectName(nome);
    AparenciaSomenteLeitura(*edit, !editavel);
    LarguraDigitos(*edit, kDigitosNumero);
    return edit;
  };
  auto* codigos = new QGroupBox(S("Escolha"));
  auto* painelCodigos = new QWidget;
  painelCodigos->setObjectName("pnlCodigos");
  fedFiliais = CampoCodigos(*painelCodigos, TCodigos::Filiais, "edFiliais", 0);
  fedVeiculos = CampoCodigos(*painelCodigos, TCodigos::Veiculos, "edVeiculos", 1);
  fedCfops = CampoCodigos(*painelCodigos, TCodigos::Cfops, "edCfops", 2);
  if (!editavel) {
    // The description beside a code is never typed in; on a page the user may
    // not change it takes the read-only look of the code itself.
    for (auto* codigo : {fedFiliais, fedVeiculos, fedCfops}) {
      codigo->SetCorDescricao(codigo->palette().color(QPalette::Window));
    }
  }
  painelCodigos->setMinimumSize(kLarguraCodigos, 3 * kAlturaLinhaCodigos + 4);
  auto* layoutCodigos = new QVBoxLayout(codigos);
  layoutCodigos->addWidget(painelCodigos);
  auto* dica = new QLabel(S("Vazio: todos. Vários: marque-os na pesquisa (Ctrl+F3)."));
  dica->setObjectName("lbDicaCodigos");
  layoutCodigos->addWidget(dica);

  fckNfe = Marca("ckNfe", "NF-e");
  fckCte = Marca("ckCte", "CT-e");
  fckCanceladas = Marca("ckCanceladas", "Enviar notas canceladas");
  fckSimplesRemessa = Marca("ckSimplesRemessa", "Enviar simples remessa");
  auto* tipos = new QGroupBox(S("Documentos"));
  auto* layoutTipos = new QVBoxLayout(tipos);
  for (auto* marca : {fckNfe, fckCte, fckCanceladas, fckSimplesRemessa}) {
    layoutTipos->addWidget(marca);
  }

  fckCif = Marca("ckCif", "CIF");
  fckFob = Marca("ckFob", "FOB");
  fckTerceiros = Marca("ckTerceiros", "Terceiros");
  fckRemetente = Marca("ckRemetente", "Remetente");
  fckDestinatario = Marca("ckDestinatario", "Destinatário");
  fckSemTransporte = Marca("ckSemTransporte", "Sem transporte");
  auto* fretes = new QGroupBox(S("Frete"));
  auto* layoutFretes = new QGridLayout(fretes);
  int i = 0;
  for (auto* marca :
       {fckCif, fckFob, fckTerceiros, fckRemetente, fckDestinatario, fckSemTransporte}) {
    layoutFretes->addWidget(marca, i / 2, i % 2);
    ++i;
  }

  fedNotaInicial = campo("edNotaInicial");
  fedNotaFinal = campo("edNotaFinal");
  fedCarInicial = campo("edCarInicial");
  fedCarFinal = campo("edCarFinal");
  fedTransacao = campo("edTransacao");
  auto* numeros = new QGroupBox(S("Números"));
  auto* gradeNumeros = new QGridLayout(numeros);
  gradeNumeros->addWidget(new QLabel(S("Nota fiscal de")), 0, 0);
  gradeNumeros->addWidget(fedNotaInicial, 0, 1);
  gradeNumeros->addWidget(new QLabel(S("até")), 0, 2);
  gradeNumeros->addWidget(fedNotaFinal, 0, 3);
  gradeNumeros->addWidget(new QLabel(S("Carregamento de")), 1, 0);
  gradeNumeros->addWidget(fedCarInicial, 1, 1);
  gradeNumeros->addWidget(new QLabel(S("até")), 1, 2);
  gradeNumeros->addWidget(fedCarFinal, 1, 3);
  gradeNumeros->addWidget(new QLabel(S("Transação")), 2, 0);
  gradeNumeros->addWidget(fedTransacao, 2, 1);
  // The fields as wide as their digits; the room left stays on the right.
  gradeNumeros->setColumnStretch(4, 1);

  auto* gravar = Botao("btGravarFiltro", "Gravar");
  gravar->setEnabled(editavel);
  connect(gravar, &QPushButton::clicked, this, [this] { GravarFiltro(); });

  auto* meio = new QHBoxLayout;
  meio->addWidget(tipos);
  meio->addWidget(fretes);
  auto* layout = new QVBoxLayout(pagina);
  layout->addWidget(codigos);
  layout->addLayout(meio);
  layout->addWidget(numeros);
  if (!editavel) {
    layout->addWidget(AvisoSomenteLeitura(
        "lbSomenteLeituraFiltro", "Somente leitura: o usuário não tem a permissão 1 da rotina."));
  }
  layout->addWidget(gravar, 0, Qt::AlignLeft);
  layout->addStretch();
  return pagina;
}

ui::TPesquisarEditButton* TJanelaDesk::CampoCodigos(QWidget& pai, TCodigos codigos,
                                                    const char* nome, int linha) {
  const TBuscaCodigos& busca = Busca(static_cast<int>(codigos));
  fpesquisas.push_back(std::make_unique<TPesquisaCodigos>(fcontrolador.Contexto(), nome));
  framework::TPesquisar& pesquisa = fpesquisas.back()->pesquisa;
  pesquisa.ScriptSQL() = busca.script;
  // In Portuguese: the search translates its title, variants and column
  // captions once, where it shows them.
  for (const auto& [descricao, tipo] : busca.variantes) {
    pesquisa.IndiceCompleto().Add(descricao, tipo);
  }
  pesquisa.Colunas() = busca.colunas;
  pesquisa.SetTitulo(busca.titulo);
  pesquisa.SetVXLinguas(&flinguas);

  auto* campo = new ui::TPesquisarEditButton(QString::fromLatin1(nome), &pai);
  campo->SetCaption(S(busca.caption));
  campo->SetPesquisar(&pesquisa);
  campo->SetMultiSelecao(true);
  campo->PropPesquisar().ColunaPsq1 = busca.coluna1;
  campo->PropPesquisar().ColunaPsq2 = busca.coluna2;
  campo->PropPesquisar().TipoEntrada = busca.entrada;
  // The button opens on the variant that lists every code with an empty key.
  campo->PropPesquisar().IndiceBotao = 1;
  campo->SetBounds(8, 22 + linha * kAlturaLinhaCodigos, 100, 21);
  // A wider description field: it lists the codes of a multiple choice.
  campo->PesquisarEdit()->setFixedWidth(kLarguraDescricaoCodigos);
  campo->PosicionarSubComponentes();
  campo->SetHabilitado(fcontrolador.PodeAlterar());
  // A typed code the search does not find is said and stays for the
  // operator to correct; a typed list "1,2" is looked up code by code and
  // becomes a multiple choice. The dialog opens listing every code, with
  // the field's choice ticked, and keeps a chosen code the register lost.
  campo->SetExibirMsgNaoEncontrado(true);
  campo->SetManterTextoNaoEncontrado(true);
  campo->SetAceitarListaDeCodigos(true);
  pesquisa.SetMarcarSelecionados(true);
  pesquisa.SetPesquisarAoAbrir(true);
  return campo;
}

void TJanelaDesk::CarregarFiltro() {
  Executar([&] {
    const auto tela = fcontrolador.Filtro();
    const QString naoEncontrado = T("(não encontrado no cadastro)");
    MostrarCodigos(*fedFiliais, tela.filiais, naoEncontrado);
    MostrarCodigos(*fedVeiculos, tela.veiculos, naoEncontrado);
    MostrarCodigos(*fedCfops, tela.cfops, naoEncontrado);
    fckNfe->setChecked(tela.nfe);
    fckCte->setChecked(tela.cte);
    fckCanceladas->setChecked(tela.canceladas);
    fckSimplesRemessa->setChecked(tela.simplesRemessa);
    fckCif->setChecked(tela.freteCif);
    fckFob->setChecked(tela.freteFob);
    fckTerceiros->setChecked(tela.freteTerceiros);
    fckRemetente->setChecked(tela.freteRemetente);
    fckDestinatario->setChecked(tela.freteDestinatario);
    fckSemTransporte->setChecked(tela.freteSemTransporte);
    fedNotaInicial->setText(ParaQt(tela.notaInicial));
    fedNotaFinal->setText(ParaQt(tela.notaFinal));
    fedCarInicial->setText(ParaQt(tela.carInicial));
    fedCarFinal->setText(ParaQt(tela.carFinal));
    fedTransacao->setText(ParaQt(tela.numTransVenda));
  });
}

void TJanelaDesk::GravarFiltro() {
  TFiltroTela tela;
  // A field whose text is no choice is refused: saving it empty would widen
  // the filter to all without the operator having emptied it.
  for (const auto& [campo, codigos, nome] : {std::tuple{fedFiliais, &tela.filiais, "Filiais"},
                                             std::tuple{fedVeiculos, &tela.veiculos, "Veículos"},
                                             std::tuple{fedCfops, &tela.cfops, "CFOP"}}) {
    const std::optional<std::string> escolha = CodigosDoCampo(*campo);
    if (!escolha) {
      flinguas.Atencao(
          "%s: \"%s\" não é um código do cadastro nem uma lista deles. Corrija o campo, ou "
          "esvazie-o para todos; o filtro não foi gravado.",
          {DeQt(T(nome)), DeQt(campo->text())});
      campo->setFocus();
      return;
    }
    *codigos = *escolha;
  }
  tela.nfe = fckNfe->isChecked();
  tela.cte = fckCte->isChecked();
  tela.canceladas = fckCanceladas->isChecked();
  tela.simplesRemessa = fckSimplesRemessa->isChecked();
  tela.freteCif = fckCif->isChecked();
  tela.freteFob = fckFob->isChecked();
  tela.freteTerceiros = fckTerceiros->isChecked();
  tela.freteRemetente = fckRemetente->isChecked();
  tela.freteDestinatario = fckDestinatario->isChecked();
  tela.freteSemTransporte = fckSemTransporte->isChecked();
  tela.notaInicial = DeQt(fedNotaInicial->text());
  tela.notaFinal = DeQt(fedNotaFinal->text());
  tela.carInicial = DeQt(fedCarInicial->text());
  tela.carFinal = DeQt(fedCarFinal->text());
  tela.numTransVenda = DeQt(fedTransacao->text());
  if (Executar([&] { fcontrolador.SalvarFiltro(tela); })) {
    CarregarFiltro();
    flinguas.Informar("Filtro de averbação gravado.");
  }
}

// ---- transaction log ----

QWidget* TJanelaDesk::PaginaLog() {
  auto* pagina = new QWidget;
  pagina->setObjectName("PaginaLog");
  fdtInicio = new QDateEdit;
  fdtInicio->setObjectName("dtInicio");
  fdtFim = new QDateEdit;
  fdtFim->setObjectName("dtFim");
  for (auto* campoData : {fdtInicio, fdtFim}) {
    campoData->setCalendarPopup(true);
    campoData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  }
  // The branches as the filter's field chooses them, its label on its left;
  // a query, so open to every user.
  auto* painelFiliais = new QWidget;
  painelFiliais->setObjectName("pnlFiliaisLog");
  fedFiliaisLog = CampoCodigos(*painelFiliais, TCodigos::Filiais, "edFiliaisLog", 0);
  fedFiliaisLog->SetHabilitado(true);
  fedFiliaisLog->setPlaceholderText(T("todas"));
  fedFiliaisLog->SetPositionLabel(framework::TPositionObj::lpLeft);
  fedFiliaisLog->PesquisarEdit()->setFixedWidth(kLarguraDescricaoLog);
  fedFiliaisLog->SetBounds(kEsquerdaFiliaisLog, 2, kLarguraCodigoLog, 21);
  painelFiliais->setFixedSize(kEsquerdaFiliaisLog + kLarguraCodigoLog +
                                  fedFiliaisLog->SpacingEdit() + kLarguraDescricaoLog + 4,
                              25);
  fcbLinhas = new QComboBox;
  fcbLinhas->setObjectName("cbLinhas");
  fcbLinhas->addItems({S("Todas"), S("Averbadas"), S("Recusadas")});
  auto* pesquisar = Botao("btPesquisarLog", "Pesquisar");
  connect(pesquisar, &QPushButton::clicked, this, [this] { PesquisarLog(); });

  auto* filtros = new QHBoxLayout;
  filtros->addWidget(new QLabel(S("Período:")));
  filtros->addWidget(fdtInicio);
  filtros->addWidget(new QLabel(S("até")));
  filtros->addWidget(fdtFim);
  filtros->addWidget(painelFiliais);
  filtros->addWidget(fcbLinhas);
  filtros->addWidget(pesquisar);

  // The captions are the form's to translate, once, as it does every text.
  fmodeloLog = ModeloDesk({{"DTLOG", S("Data")},
                           {"CODFILIAL", S("Filial")},
                           {"NUMTRANSVENDA", S("Transação")},
                           {"NUMNOTA", S("Nota")},
                           ColunaTipo(fcontrolador, S("Tipo de envio")),
                           {"CODERROATEM", S("Erro")},
                           {"DESCRICAOERROATEM", S("Descrição do erro")}},
                          this);
  fgradeLog = new QTableView;
  fgradeLog->setObjectName("gradeLog");
  fgradeLog->setModel(fmodeloLog);
  fgradeLog->setSelectionBehavior(QAbstractItemView::SelectRows);
  fgradeLog->setSelectionMode(QAbstractItemView::SingleSelection);
  fgradeLog->horizontalHeader()->setStretchLastSection(true);
  connect(fgradeLog->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { MostrarResposta(); });
  fvisorResposta =
      new TVisorResposta(T("Texto não encontrado."), T("Resposta do AT&M da linha escolhida"));
  flbSituacaoLog = new QLabel;
  flbSituacaoLog->setObjectName("lbSituacaoLog");
  auto* painelGrade = new QWidget;
  auto* layoutGrade = new QVBoxLayout(painelGrade);
  layoutGrade->setContentsMargins(0, 0, 0, 0);
  layoutGrade->addWidget(fgradeLog);
  layoutGrade->addWidget(flbSituacaoLog);
  auto* divisao = new QSplitter(Qt::Vertical);
  divisao->addWidget(painelGrade);
  divisao->addWidget(fvisorResposta);
  // The answer gets room for a few levels of its indented XML.
  divisao->setStretchFactor(0, 3);
  divisao->setStretchFactor(1, 2);

  auto* reenviar = Botao("btReenviar", "Reenviar documento recusado");
  auto* preencher = Botao("btPreencherSeguro", "Preencher dados do seguro");
  reenviar->setEnabled(fcontrolador.PodeReenviar());
  preencher->setEnabled(fcontrolador.PodeReenviar());
  connect(reenviar, &QPushButton::clicked, this, [this] { Reenviar(); });
  connect(preencher, &QPushButton::clicked, this, [this] { PreencherSeguro(); });
  auto* imprimir = Botao("btImprimirAverbacoes", "Imprimir averbações do período");
  connect(imprimir, &QPushButton::clicked, this, [this] { ImprimirAverbacoes(); });
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(reenviar);
  botoes->addWidget(preencher);
  botoes->addStretch();
  botoes->addWidget(imprimir);

  auto* layout = new QVBoxLayout(pagina);
  layout->addLayout(filtros);
  layout->addWidget(divisao);
  if (!fcontrolador.PodeReenviar()) {
    layout->addWidget(
        AvisoSomenteLeitura("lbSomenteLeituraLog",
                            "Somente consulta: o usuário não tem a permissão 2 da rotina "
                            "(reenviar documentos e preencher os dados do seguro)."));
  }
  layout->addLayout(botoes);

  Executar([&] {
    const auto padrao = fcontrolador.FiltroLogPadrao();
    fdtInicio->setDate(ParaData(padrao.inicio));
    fdtFim->setDate(ParaData(padrao.fim));
  });
  return pagina;
}

TFiltroLog TJanelaDesk::FiltroDoLog() const {
  TFiltroLog filtro;
  filtro.inicio = DeData(fdtInicio->date());
  filtro.fim = DeData(fdtFim->date());
  // A choice's codes; a text the search did not find goes as typed, and the
  // controller's check of branch codes answers for it.
  const std::optional<std::string> filiais = CodigosDoCampo(*fedFiliaisLog);
  filtro.filiais = filiais ? *filiais : DeQt(fedFiliaisLog->text().trimmed());
  filtro.linhas = static_cast<TFiltroLog::Linhas>(fcbLinhas->currentIndex());
  return filtro;
}

void TJanelaDesk::PesquisarLog() {
  const TFiltroLog filtro = FiltroDoLog();
  fvisorResposta->Limpar();
  if (Executar([&] { fmodeloLog->Carregar(fcontrolador.Log(filtro)); })) {
    flbSituacaoLog->setText(
        fmodeloLog->rowCount() == 1 ? T("1 linha.") : T("%1 linhas.").arg(fmodeloLog->rowCount()));
  } else {
    // The rows of an earlier search are not this filter's: none are shown
    // rather than stale ones.
    fmodeloLog->Carregar(nullptr);
    flbSituacaoLog->setText(
        T("Filtro recusado: nenhuma linha mostrada. Corrija o filtro e pesquise de novo."));
  }
  fgradeLog->resizeColumnsToContents();
}

void TJanelaDesk::ImprimirAverbacoes() {
  const TFiltroLog filtro = FiltroDoLog();
  try {
    Executar([&] {
      auto& emissao = femissao != nullptr
                          ? *femissao
                          : framework::TRelatorio::GetInstance(&fcontrolador.Ferramentas());
      desk::ImprimirAverbacoes(fcontrolador, emissao, filtro,
                               std::string(framework::TRelatorioDeLayout::kDispositivoTela), {},
                               true);
    });
  } catch (const std::exception& e) {
    // The engine, a device or a dialog the print could not have.
    flinguas.Erro("Não foi possível imprimir o relatório: %s", {std::string(e.what())});
  }
}

int TJanelaDesk::LinhaDoLog() const {
  const auto atual = fgradeLog->selectionModel()->currentIndex();
  return atual.isValid() ? atual.row() : -1;
}

void TJanelaDesk::MostrarResposta() {
  const int linha = LinhaDoLog();
  if (linha < 0 || !fmodeloLog->Tabela()) {
    fvisorResposta->Limpar();
    return;
  }
  fvisorResposta->Mostrar(
      TControladorDesk::RespostaBruta(*fmodeloLog->Tabela(), static_cast<std::size_t>(linha)));
}

void TJanelaDesk::Reenviar() {
  const int linha = LinhaDoLog();
  if (linha < 0) {
    flinguas.Atencao("Escolha no log a linha do documento a reenviar.");
    return;
  }
  const double numero = fmodeloLog->Armazenado(linha, 2).toDouble();
  // The stored code, not the words the grid shows.
  const std::string tipo = DeQt(fmodeloLog->Armazenado(linha, 4));
  TReenvio resultado = TReenvio::Enfileirado;
  if (Executar([&] { resultado = fcontrolador.Reenviar(numero, tipo); })) {
    const std::string texto = DeQt(fmodeloLog->Armazenado(linha, 2));
    const std::string tipoComCodigo = TipoTraduzido(fcontrolador, tipo, true);
    if (resultado == TReenvio::Enfileirado) {
      flinguas.Informar("A transação %s entrou na fila de novo como %s.", {texto, tipoComCodigo});
    } else {
      flinguas.Informar("A transação %s já está na fila como %s.", {texto, tipoComCodigo});
    }
    CarregarFila();
  }
}

void TJanelaDesk::PreencherSeguro() {
  const int linha = LinhaDoLog();
  if (linha < 0) {
    flinguas.Atencao("Escolha no log a linha do documento a preencher.");
    return;
  }
  const std::string texto = DeQt(fmodeloLog->Armazenado(linha, 2));
  TPreenchimento resultado = TPreenchimento::NadaAPreencher;
  TSeguroNota seguro;
  if (Executar([&] {
        resultado =
            fcontrolador.PreencherSeguro(fmodeloLog->Armazenado(linha, 2).toDouble(), &seguro);
      })) {
    switch (resultado) {
      case TPreenchimento::Preenchido:
        flinguas.Informar("Transação %s: dados do seguro preenchidos (averbação %s).",
                          {texto, seguro.numeroAverbacao});
        break;
      case TPreenchimento::JaPreenchido:
        flinguas.Informar("Transação %s: a nota já tem a averbação %s; nada foi alterado.",
                          {texto, seguro.numeroAverbacao});
        break;
      case TPreenchimento::NadaAPreencher:
        flinguas.Informar("Transação %s: não há resposta aceita no log para preencher.", {texto});
        break;
    }
  }
}

// ---- queue ----

QWidget* TJanelaDesk::PaginaFila() {
  auto* pagina = new QWidget;
  pagina->setObjectName("PaginaFila");
  fmodeloFila = ModeloDesk({{"DTINCLUSAO", S("Incluído em")},
                            {"NUMTRANSVENDA", S("Transação")},
                            ColunaTipo(fcontrolador, S("Tipo de envio"))},
                           this);
  fgradeFila = new QTableView;
  fgradeFila->setObjectName("gradeFila");
  fgradeFila->setModel(fmodeloFila);
  fgradeFila->horizontalHeader()->setStretchLastSection(true);
  auto* atualizar = Botao("btAtualizarFila", "Atualizar");
  connect(atualizar, &QPushButton::clicked, this, [this] { CarregarFila(); });
  auto* layout = new QVBoxLayout(pagina);
  layout->addWidget(fgradeFila);
  layout->addWidget(atualizar, 0, Qt::AlignLeft);
  return pagina;
}

void TJanelaDesk::CarregarFila() {
  Executar([&] { fmodeloFila->Carregar(fcontrolador.Fila()); });
  fgradeFila->resizeColumnsToContents();
}

}  // namespace vx::desk
