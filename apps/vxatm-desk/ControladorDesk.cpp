/*
 * Carries out every screen's reads and writes for the averbação desk. Database work runs inside
 * Banco, which lets an ERecusa through, turns invalid input into an ERecusa and turns any other
 * failure into an EErroBanco, each with translated text. Every write first calls ExigirPermissao,
 * which checks flags that only Iniciar sets from the user's grants. Those flags start false, so
 * until Iniciar has run every write is refused. Writes build and check the whole model before they
 * open a db::Transaction on the routine's session, and they commit only as their last step. Tables
 * for the screens are rebuilt in a fixed column order and sorted by Ordenada.
 */
#include "ControladorDesk.h"

#include "atm/ATMWebSvrPortType.h"
#include "atm/AtemLogFiltrosModel.h"
#include "atm/AtemLogRepository.h"
#include "atm/AtemSeguraRepository.h"
#include "atm/AtemWebService.h"
#include "operator/Consultas.h"
#include "queue/AtemAverbacaoEnvioService.h"
#include "queue/AtemAverbacaoFiltrosRepository.h"
#include "queue/AtemFilaRepository.h"
#include "queue/ValidacaoFiltro.h"
#include "schema/AtemConfiguracaoFilialRepository.h"
#include "schema/AtemConfiguracaoRepository.h"
#include "schema/ValidacaoConfiguracao.h"
#include "vxframework/db/ColumnWidths.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/Transaction.h"
#include "vxframework/dbmodule/DmLogin.h"
#include "vxframework/platform/LogFile.h"
#include "vxframework/platform/Text.h"
#include "vxframework/services/ContextoRotina.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

namespace vx::desk {

namespace {

using V = TValidacaoFiltro;

// Pairs a control with its Portuguese description. Iniciar registers the permission under this
// description, and ExigirPermissao translates it into the text of a refusal.
struct TDescricaoControle {
  TControle controle;
  const char* descricao;
};
// The controls Iniciar registers, in this order.
constexpr TDescricaoControle kControles[] = {
    {TControle::AlterarConfiguracao, "Alterar configuração e filtro"},
    {TControle::ReenviarDocumentos, "Reenviar documentos"},
};

// A linear search over kControles. It returns an empty text for a control that is not listed.
const char* Descricao(TControle controle) {
  for (const auto& c : kControles) {
    if (c.controle == controle) {
      return c.descricao;
    }
  }
  return "";
}

// Truncates toward zero through the cast: 12.9 gives "12" and -3.7 gives "-3". Numbers with
// fractions shown on the screens lose them here.
std::string Inteiro(double numero) {
  return std::to_string(static_cast<long long>(numero));
}

// Hands the screens an empty text instead of a NULL, so no caller has to test for nulls.
std::string TextoDe(const db::Field& campo) {
  return campo.IsNull() ? std::string() : campo.AsString();
}

// Joins with commas and no blanks: {"1","5"} gives "1,5", and an empty vector gives an empty text.
std::string Juntar(const std::vector<std::string>& codigos) {
  std::string texto;
  for (const auto& codigo : codigos) {
    texto += (texto.empty() ? "" : ",") + codigo;
  }
  return texto;
}

// The length the stored list of `lista` has: its codes without blanks
// around them, each once, joined by ",".
std::size_t TamanhoDaLista(std::string_view lista) {
  // Only measures the list; SalvarFiltro uses the size to say how long the rejected list would be
  // once stored.
  std::vector<std::string> codigos;
  std::set<std::string> vistos;
  std::size_t inicio = 0;
  while (true) {
    const auto virgula = lista.find(',', inicio);
    // On the last piece `virgula` is npos, and substr clamps the oversized count to the end of the
    // view, so the tail is taken whole.
    std::string codigo(TrimBlanks(lista.substr(inicio, virgula - inicio)));
    // Blank pieces and repeats are not counted. " 1, 2,1,,3" keeps 1, 2 and 3, joins to "1,2,3"
    // and measures 5.
    if (!codigo.empty() && vistos.insert(codigo).second) {
      codigos.push_back(std::move(codigo));
    }
    if (virgula == std::string_view::npos) {
      break;
    }
    inicio = virgula + 1;
  }
  return Juntar(codigos).size();
}

// A table's rows in the given column order, sorted by `menor`.
std::unique_ptr<db::MemTable> Ordenada(
    db::MemTable& origem, const std::vector<std::string>& colunas,
    const std::function<bool(const std::vector<db::Value>&, const std::vector<db::Value>&)>&
        menor) {
  // Each requested name must be upper case, because it is compared with the source column name
  // after AsciiUpper. A requested column the source lacks is defined as String.
  std::vector<db::MemTable::Column> definicao;
  for (const auto& nome : colunas) {
    const auto coluna =
        std::find_if(origem.Columns().begin(), origem.Columns().end(),
                     [&](const db::MemTable::Column& c) { return AsciiUpper(c.name) == nome; });
    definicao.push_back(
        {nome, coluna == origem.Columns().end() ? db::FieldType::String : coluna->type});
  }
  std::vector<std::vector<db::Value>> linhas;
  // Copies every row through the source's cursor, which ends past the last row. A missing column
  // gives NULL in each row.
  for (origem.First(); !origem.Eof(); origem.Next()) {
    std::vector<db::Value> linha;
    for (const auto& nome : colunas) {
      linha.push_back(origem.HasField(nome) ? origem.FieldByName(nome).AsValue() : db::Value{});
    }
    linhas.push_back(std::move(linha));
  }
  // A stable sort, so rows the comparator finds equal keep the repository's order.
  std::stable_sort(linhas.begin(), linhas.end(), menor);
  return std::make_unique<db::MemTable>(std::move(definicao), std::move(linhas));
}

// A day as the report's header writes it.
std::string Dia(const DateTime& dia) {
  // Day and month take two digits and the year four, separated by slashes, with zero padding where
  // needed.
  return fmt::format("{:02d}/{:02d}/{:04d}", dia.day, dia.month, dia.year);
}

// A whole number of the log (transaction, invoice) as an integer; NULL stays.
db::Value Numero(const db::Field& campo) {
  // NULL stays NULL instead of becoming 0, so the report can tell a missing number from zero.
  if (campo.IsNull()) {
    return {};
  }
  // Rounds to the nearest integer, unlike Inteiro's truncation: a stored 4567.9999 becomes 4568,
  // and 123.5 becomes 124.
  return static_cast<std::int64_t>(std::llround(campo.AsFloat()));
}

// NULL first, then by value; values of one column share a type.
bool Menor(const db::Value& a, const db::Value& b) {
  // Wraps db::Value's own ordering so the comparators read the same way.
  return a < b;
}

}  // namespace

std::string MensagemErroBanco(const std::exception& erro) {
  // Every database error the desk shows passes through this framework translation.
  return framework::TdmLogin::TraduzirErro(erro);
}

std::string MensagemDeInicio(const std::exception& erro, framework::TVXLinguas& linguas) {
  // The first cast that matches decides the text. A routine connection failure uses its own model
  // and parameters, translated.
  if (const auto* conexao = dynamic_cast<const framework::EConexaoRotina*>(&erro)) {
    framework::TParametrosMsg parametros;
    for (const auto& p : conexao->Parametros()) {
      parametros.emplace_back(p);
    }
    std::string texto = linguas.ObtenhaTextoNoIdioma(conexao->Modelo(), parametros);
    // The database's own message is added only when there is one, after a blank line and indented
    // under a translated heading.
    if (!conexao->Causa().empty()) {
      texto += "\r\r" + linguas.ObtenhaTextoNoIdioma("Mensagem do original do banco de dados:") +
               "\r    " + conexao->Causa();
    }
    return texto;
  }
  // A translatable failure becomes its translated model with its parameters.
  if (const auto* traduzivel = dynamic_cast<const TMensagemTraduzivel*>(&erro)) {
    framework::TParametrosMsg parametros;
    for (const auto& p : traduzivel->Parametros()) {
      parametros.emplace_back(p);
    }
    return linguas.ObtenhaTextoNoIdioma(traduzivel->Modelo(), parametros);
  }
  // A start without database credentials gets its own explanation of the expected command-line
  // arguments.
  if (dynamic_cast<const framework::ESemLoginBanco*>(&erro) != nullptr) {
    return linguas.ObtenhaTextoNoIdioma(
        "A rotina foi iniciada sem o acesso ao banco de dados: informe o usuário, \"-\" (a senha "
        "em VX_DB_PASSWORD ou na entrada padrão), o servidor e o proprietário.");
  }
  // Anything else is shown as a generic start error followed by the database translation of the
  // exception.
  return linguas.ObtenhaTextoNoIdioma("Erro ao iniciar a rotina:") + "\r" + MensagemErroBanco(erro);
}

TControladorDesk::TControladorDesk(framework::TContextoRotina& contexto)
    : fcontexto(contexto),
      fsessao(contexto.Sessao()),
      fferramentas(std::make_unique<framework::TVXFerramentas>(contexto.Sessao())),
      fcodRotina(contexto.CodRotina() > 0 ? contexto.CodRotina() : kRotinaPadrao) {
  // The toolkit is first set up from the context, then given the resolved routine code, so it
  // works on the same routine as the desk.
  contexto.ConfigurarFerramentas(*fferramentas);
  fferramentas->SetCodRotina(fcodRotina);
}

TControladorDesk::~TControladorDesk() = default;

std::string TControladorDesk::Texto(std::string_view texto) {
  return fcontexto.Linguas().ObtenhaTextoNoIdioma(texto);
}

std::string TControladorDesk::Texto(std::string_view texto,
                                    const std::vector<std::string>& parametros) {
  // Copies the plain texts into the framework's parameter list before translating with them.
  framework::TParametrosMsg msg;
  for (const auto& p : parametros) {
    msg.emplace_back(p);
  }
  return fcontexto.Linguas().ObtenhaTextoNoIdioma(texto, msg);
}

template <class F>
auto TControladorDesk::Banco(std::string_view operacao, F&& f) -> decltype(f()) {
  // The order of the handlers matters. ERecusa derives from std::runtime_error, so without the
  // first handler a refusal raised inside `f` would be caught by the last one and reported as a
  // database error.
  try {
    return f();
  } catch (const ERecusa&) {
    throw;
  } catch (const EEntradaInvalida& e) {
    // Invalid input found while reading or writing becomes a refusal with the input's own
    // translated message.
    throw ERecusa(Texto("Valor inválido: %s", {Texto(e)}));
  } catch (const std::exception& e) {
    // Any other standard exception becomes EErroBanco: the translated operation text, a "\r", then
    // the database translation of the cause.
    throw EErroBanco(Texto(operacao) + "\r" + MensagemErroBanco(e));
  }
}

std::string TControladorDesk::Texto(const TMensagemTraduzivel& mensagem) {
  return Texto(mensagem.Modelo(), mensagem.Parametros());
}

std::vector<std::string> TControladorDesk::Iniciar() {
  // Collects warnings instead of throwing, so the desk opens even when registration or the reading
  // of grants fails.
  std::vector<std::string> avisos;
  const std::string rotina = std::to_string(fcodRotina);
  for (const auto& [controle, descricao] : kControles) {
    const std::string codigo = std::to_string(static_cast<int>(controle));
    // Each control has its own try, so a failure on one control is reported and the next one is
    // still registered.
    try {
      // Registers the control only when VXROTINAI has no row for this routine and control code. A
      // non-empty answer from CriarPermissao is a warning for the user.
      if (!fferramentas->ExisteRegistro(
              "VXROTINAI", " AND CODROTINA = " + rotina + " AND CODCONTROLE = " + codigo)) {
        const std::string erro =
            fferramentas->CriarPermissao(descricao, static_cast<int>(controle), fcodRotina);
        if (!erro.empty()) {
          avisos.push_back(erro);
        }
      }
    } catch (const std::exception& e) {
      avisos.push_back(
          Texto("Erro na criação da permissão %s: %s ", {codigo, MensagemErroBanco(e)}));
    }
  }
  // Grants are read only after registration, so a control just created can already be granted.
  try {
    fferramentas->CarregarPermissoes(fcodRotina);
    fpodeAlterar =
        fferramentas->TemPermissao(fcodRotina, static_cast<int>(TControle::AlterarConfiguracao));
    fpodeReenviar =
        fferramentas->TemPermissao(fcodRotina, static_cast<int>(TControle::ReenviarDocumentos));
  } catch (const std::exception& e) {
    // If the grants cannot be read, both flags are cleared and every write is refused.
    fpodeAlterar = false;
    fpodeReenviar = false;
    avisos.push_back(Texto("Erro ao ler as permissões do usuário: %s", {MensagemErroBanco(e)}));
  }
  return avisos;
}

void TControladorDesk::ExigirPermissao(TControle controle) const {
  // Any control other than AlterarConfiguracao is checked against the re-send flag.
  const bool tem = controle == TControle::AlterarConfiguracao ? fpodeAlterar : fpodeReenviar;
  if (!tem) {
    auto& linguas = fcontexto.Linguas();
    // The refusal names the user's registration, the control's number, its translated description
    // and the routine code.
    throw ERecusa(linguas.ObtenhaTextoNoIdioma(
        "O usuário %s não tem a permissão %s - %s da rotina %s.",
        {fcontexto.CodMatricula(), static_cast<int>(controle),
         linguas.ObtenhaTextoNoIdioma(Descricao(controle)), fcodRotina}));
  }
}

// ---- configuration ----

TConfiguracaoTela TControladorDesk::Configuracao() {
  // The stored password is never returned. A non-empty one becomes kSenhaMascarada. With no stored
  // row, `existe` stays false and the interval shows "0".
  return Banco("Erro ao ler a configuração da integração.", [&] {
    TConfiguracaoTela tela;
    const auto config = TAtemConfiguracaoRepository(fsessao).Buscar();
    if (config) {
      tela.existe = true;
      tela.endereco = config->EnderecoWebService();
      tela.usuario = config->UsuarioWebService();
      tela.senha = config->SenhaWebService().empty() ? "" : std::string(kSenhaMascarada);
      tela.intervalo = std::to_string(config->IntervaloSincronismo());
      tela.ultimoSincronismo = config->UltimoSincronismo();
    } else {
      tela.intervalo = "0";
    }
    return tela;
  });
}

void TControladorDesk::SalvarConfiguracao(const TConfiguracaoTela& tela) {
  // Checked before Banco, so a user without the grant causes no database read.
  ExigirPermissao(TControle::AlterarConfiguracao);
  Banco("Erro ao gravar a configuração da integração.", [&] {
    // The interval is parsed first. An invalid one throws invalid input, which Banco turns into a
    // refusal.
    const std::uint32_t intervalo = TValidacaoConfiguracao::IntervaloSincronismo(tela.intervalo);
    const std::string endereco(TrimBlanks(tela.endereco));
    // Checks each typed value on its own. The password is checked only when it is going to be
    // stored.
    TValidacaoConfiguracao padrao;
    padrao.EnderecoWebService(endereco);
    padrao.UsuarioWebService(tela.usuario);

    TAtemConfiguracaoRepository repositorio(fsessao);
    const auto atual = repositorio.Buscar();
    TAtemConfiguracaoModel config;
    // Starts from the stored row, so columns this screen does not show keep their values on
    // update.
    if (atual) {
      config = *atual;
    }
    config.SetEnderecoWebService(endereco);
    config.SetUsuarioWebService(tela.usuario);
    // The password is kept only when the screen sends back the mask unchanged and a password is
    // stored. With none stored, the mask text is handled like any typed password.
    const bool senhaMantida =
        tela.senha == kSenhaMascarada && atual && !atual->SenhaWebService().empty();
    if (!senhaMantida) {
      padrao.SenhaWebService(tela.senha);
      config.SetSenhaWebService(tela.senha);
    }
    config.SetIntervaloSincronismo(intervalo);
    // The complete model is then checked against the table's current column widths before anything
    // is written.
    TValidacaoConfiguracao(db::ReadColumnWidths(fsessao, "VXINTEGRACAOATEMCONFIG"))
        .Configuracao(config);

    // The transaction opens only after every check has passed. An exception before Commit skips
    // the commit.
    db::Transaction transacao(fsessao);
    if (atual) {
      repositorio.Atualizar(config);
    } else {
      repositorio.Salvar(config);
    }
    transacao.Commit();
  });
}

// ---- branches ----

std::vector<TFilialAtem> TControladorDesk::Filiais() {
  // Codes are sorted by length and then by text, so numeric codes come out in number order: "2"
  // before "10" before "11".
  return Banco("Erro ao ler os códigos AT&M das filiais.", [&] {
    std::vector<TFilialAtem> filiais;
    auto tabela = TAtemConfiguracaoFilialRepository(fsessao).Listar();
    for (tabela->First(); !tabela->Eof(); tabela->Next()) {
      filiais.push_back(
          {TextoDe(tabela->FieldByName("CODFILIAL")), TextoDe(tabela->FieldByName("CODATEM"))});
    }
    std::sort(filiais.begin(), filiais.end(), [](const TFilialAtem& a, const TFilialAtem& b) {
      return std::pair(a.codFilial.size(), a.codFilial) <
             std::pair(b.codFilial.size(), b.codFilial);
    });
    return filiais;
  });
}

void TControladorDesk::SalvarFiliais(const std::vector<TFilialAtem>& filiais) {
  ExigirPermissao(TControle::AlterarConfiguracao);
  Banco("Erro ao gravar os códigos AT&M das filiais.", [&] {
    std::vector<TAtemConfiguracaoFilialModel> modelos;
    std::set<std::string> vistas;
    for (const auto& linha : filiais) {
      // Cells are trimmed before every check, so " 1" and "1" count as the same branch.
      const std::string codFilial(TrimBlanks(linha.codFilial));
      const std::string codAtem(TrimBlanks(linha.codAtem));
      // Rows blank in both cells are skipped. An empty grid therefore deletes every stored code.
      if (codFilial.empty() && codAtem.empty()) {
        continue;
      }
      TAtemConfiguracaoFilialModel modelo;
      modelo.SetCodFilial(codFilial);
      modelo.SetCodAtem(codAtem);
      // Each row is validated before the duplicate check, so an invalid first row is reported
      // before any repeat.
      TValidacaoConfiguracao().ConfiguracaoFilial(modelo);
      if (!vistas.insert(codFilial).second) {
        throw ERecusa(Texto("A filial %s aparece mais de uma vez; nada foi gravado.", {codFilial}));
      }
      modelos.push_back(std::move(modelo));
    }
    // A second pass checks every row against the column widths read from the table.
    const TValidacaoConfiguracao larguras(
        {}, db::ReadColumnWidths(fsessao, "VXINTEGRACAOATEMCONFIGFILIAL"));
    for (const auto& modelo : modelos) {
      larguras.ConfiguracaoFilial(modelo);
    }

    TAtemConfiguracaoFilialRepository repositorio(fsessao);
    db::Transaction transacao(fsessao);
    // The whole table is replaced in one transaction: the delete and all inserts are committed
    // together or not at all.
    repositorio.ExcluirTudo();
    for (const auto& modelo : modelos) {
      repositorio.Salvar(modelo);
    }
    transacao.Commit();
  });
}

// ---- saved filter ----

TFiltroTela TControladorDesk::Filtro() {
  // With no stored filter, the struct's defaults are returned with `existe` false.
  return Banco("Erro ao ler o filtro de averbação.", [&] {
    TFiltroTela tela;
    const auto filtro = TAtemAverbacaoFiltrosRepository(fsessao).Buscar();
    if (!filtro) {
      return tela;
    }
    const auto sim = [](const std::string& flag) { return TAtemAverbacaoFiltroModel::Sim(flag); };
    tela.existe = true;
    // Each list is rebuilt from the stored id and description columns through Escolhidos, then
    // joined with commas.
    tela.filiais =
        Juntar(V::Escolhidos(V::Codigo::Filial, filtro->FilialId(), filtro->FilialDescricao()));
    tela.veiculos =
        Juntar(V::Escolhidos(V::Codigo::Veiculo, filtro->VeiculoId(), filtro->VeiculoDescricao()));
    tela.cfops = Juntar(V::Escolhidos(V::Codigo::Cfop, filtro->CfopId(), filtro->CfopDescricao()));
    tela.nfe = sim(filtro->TipoAverbacaoNfe());
    tela.cte = sim(filtro->TipoAverbacaoCte());
    tela.canceladas = sim(filtro->EnviarNotasCanceladas());
    tela.simplesRemessa = sim(filtro->EnviarSimplesRemessa());
    tela.freteCif = sim(filtro->FreteDespachoCif());
    tela.freteFob = sim(filtro->FreteDespachoFob());
    tela.freteTerceiros = sim(filtro->FreteDespachoTerceiros());
    tela.freteRemetente = sim(filtro->FreteDespachoRemetente());
    tela.freteDestinatario = sim(filtro->FreteDespachoDestinatario());
    tela.freteSemTransporte = sim(filtro->FreteDespachoSemTransporte());
    // Stored numbers are truncated into text by Inteiro.
    tela.notaInicial = Inteiro(filtro->NumNotaInicial());
    tela.notaFinal = Inteiro(filtro->NumNotaFinal());
    tela.carInicial = Inteiro(filtro->NumCarInicial());
    tela.carFinal = Inteiro(filtro->NumCarFinal());
    tela.numTransVenda = Inteiro(filtro->NumTransVenda());
    return tela;
  });
}

void TControladorDesk::SalvarFiltro(const TFiltroTela& tela) {
  ExigirPermissao(TControle::AlterarConfiguracao);
  // `demais`: the refusal of a list that does not fit, one text per kind of
  // code (the kind is part of the sentence the term lists translate).
  const auto escolha = [&](V::Codigo tipo, const std::string& lista, const char* demais) {
    try {
      return V::Codigos(tipo, lista);
    } catch (const EEntradaInvalida& e) {
      const std::size_t tamanho = TamanhoDaLista(lista);
      if (tamanho > V::kLarguraCodigos) {
        throw ERecusa(Texto(demais, {std::to_string(tamanho), std::to_string(V::kLarguraCodigos)}));
      }
      throw ERecusa(Texto("Valor inválido: %s", {Texto(e)}));
    }
  };
  // All three lists are parsed before Banco, so any refusal comes before the database is touched.
  const auto filiais =
      escolha(V::Codigo::Filial, tela.filiais,
              "A lista de filiais escolhida ocupa %s caracteres e o filtro guarda no máximo %s; "
              "nada foi gravado. Escolha menos códigos.");
  const auto veiculos =
      escolha(V::Codigo::Veiculo, tela.veiculos,
              "A lista de veículos escolhida ocupa %s caracteres e o filtro guarda no máximo %s; "
              "nada foi gravado. Escolha menos códigos.");
  const auto cfops =
      escolha(V::Codigo::Cfop, tela.cfops,
              "A lista de CFOP escolhida ocupa %s caracteres e o filtro guarda no máximo %s; nada "
              "foi gravado. Escolha menos códigos.");

  Banco("Erro ao gravar o filtro de averbação.", [&] {
    // Check boxes are stored as "S" or "N".
    const auto flag = [](bool sim) { return std::string(sim ? "S" : "N"); };
    TAtemAverbacaoFiltroModel filtro;
    filtro.SetFilialId(filiais.id);
    filtro.SetFilialDescricao(filiais.descricao);
    filtro.SetVeiculoId(veiculos.id);
    filtro.SetVeiculoDescricao(veiculos.descricao);
    filtro.SetCfopId(cfops.id);
    filtro.SetCfopDescricao(cfops.descricao);
    filtro.SetTipoAverbacaoNfe(flag(tela.nfe));
    filtro.SetTipoAverbacaoCte(flag(tela.cte));
    filtro.SetEnviarNotasCanceladas(flag(tela.canceladas));
    filtro.SetEnviarSimplesRemessa(flag(tela.simplesRemessa));
    filtro.SetFreteDespachoCif(flag(tela.freteCif));
    filtro.SetFreteDespachoFob(flag(tela.freteFob));
    filtro.SetFreteDespachoTerceiros(flag(tela.freteTerceiros));
    filtro.SetFreteDespachoRemetente(flag(tela.freteRemetente));
    filtro.SetFreteDespachoDestinatario(flag(tela.freteDestinatario));
    filtro.SetFreteDespachoSemTransporte(flag(tela.freteSemTransporte));
    // Each number is parsed with its translated field name, which the invalid-input message
    // quotes.
    filtro.SetNumNotaInicial(V::Numero(Texto("nota inicial"), tela.notaInicial));
    filtro.SetNumNotaFinal(V::Numero(Texto("nota final"), tela.notaFinal));
    filtro.SetNumCarInicial(V::Numero(Texto("carregamento inicial"), tela.carInicial));
    filtro.SetNumCarFinal(V::Numero(Texto("carregamento final"), tela.carFinal));
    filtro.SetNumTransVenda(V::Numero(Texto("transação"), tela.numTransVenda));
    // The complete model is checked before the transaction opens.
    V::Filtro(filtro);

    db::Transaction transacao(fsessao);
    // Saving goes through the enqueue service, which is given the trace of the spool directory
    // from the context.
    TAtemAverbacaoEnvioService(filtro, fsessao, Spool(fcontexto.DiretorioSpool()).EnqueueTrace())
        .SalvarFiltros();
    transacao.Commit();
  });
}

// ---- transaction log ----

TFiltroLog TControladorDesk::FiltroLogPadrao() {
  return Banco("Erro ao ler a data do servidor.", [&] {
    TFiltroLog filtro;
    // Based on the database server's date, not the desk machine's clock.
    filtro.fim = fferramentas->ObterDataServidor().StartOfDay();
    // With kDiasDoLog 7 this goes back six days, giving seven whole days that include today.
    filtro.inicio = filtro.fim.AddDays(-(kDiasDoLog - 1));
    return filtro;
  });
}

std::unique_ptr<db::MemTable> TControladorDesk::Log(const TFiltroLog& filtro) {
  TAtemLogFiltrosModel filtros;
  // Both ends are set to the start of their day, so any time of day on the filter is ignored.
  filtros.SetDtLogInicial(filtro.inicio.StartOfDay());
  filtros.SetDtLogFinal(filtro.fim.StartOfDay());
  // A reversed period is refused before any database work.
  if (filtros.DtLogInicial() > filtros.DtLogFinal()) {
    throw ERecusa(Texto("O período começa depois de terminar."));
  }
  try {
    // Only the `descricao` part of the parsed codes goes to the repository. A list that does not
    // parse becomes a refusal.
    filtros.SetCodFilial(V::Codigos(V::Codigo::Filial, filtro.filiais).descricao);
  } catch (const EEntradaInvalida& e) {
    throw ERecusa(Texto("Valor inválido: %s", {Texto(e)}));
  }
  // Every load number, invoices without a loading included.
  filtros.SetNumCarIni(-1);
  // The enum's values go to the repository as stored: Todas 0, Averbadas 1, Recusadas 2.
  filtros.SetTipoLog(static_cast<int>(filtro.linhas));
  return Banco("Erro ao ler o log das transações.", [&] {
    auto tabela = TAtemLogRepository(fsessao).Listar(filtros);
    return Ordenada(*tabela,
                    {"DTLOG", "CODFILIAL", "NUMTRANSVENDA", "NUMNOTA", "TIPOENVIO", "CODERROATEM",
                     "DESCRICAOERROATEM", "XMLRETORNO"},
                    [](const std::vector<db::Value>& a, const std::vector<db::Value>& b) {
                      // Newest DTLOG first, because the arguments are swapped. Rows with the same
                      // time are ordered by ascending NUMTRANSVENDA.
                      if (a[0] != b[0]) {
                        return Menor(b[0], a[0]);
                      }
                      return Menor(a[2], b[2]);
                    });
  });
}

std::string TControladorDesk::RespostaBruta(db::MemTable& log, std::size_t linha) {
  // Walks the table's own cursor from the first row and leaves it on the row read.
  log.First();
  for (std::size_t i = 0; i < linha && !log.Eof(); ++i) {
    log.Next();
  }
  // A row number beyond the table gives an empty text, and so does a NULL answer.
  return log.Eof() ? std::string() : TextoDe(log.FieldByName("XMLRETORNO"));
}

TReenvio TControladorDesk::Reenviar(double numTransVenda, const std::string& tipoEnvio) {
  ExigirPermissao(TControle::ReenviarDocumentos);
  // The kind is checked against these four before any database access.
  static const std::set<std::string> kTipos = {"AVERBARNFE", "AVERBARNFECANCELADA", "AVERBARCTE",
                                               "AVERBARCTECANCELADO"};
  // Text form of the number, used only in messages.
  const std::string numero = Inteiro(numTransVenda);
  if (!kTipos.contains(tipoEnvio)) {
    throw ERecusa(
        Texto("O tipo de envio %s não é um dos quatro que o serviço envia.", {tipoEnvio}));
  }
  return Banco("Erro ao reenviar o documento.", [&] {
    TAtemLogRepository log(fsessao);
    // The third argument picks which log rows count: false asks for a refused row and true for an
    // accepted one. A refused row must exist, and no accepted row may exist.
    if (!log.Buscar(numTransVenda, tipoEnvio, false)) {
      throw ERecusa(
          Texto("A transação %s não tem envio %s recusado: nada a reenviar.", {numero, tipoEnvio}));
    }
    if (log.Buscar(numTransVenda, tipoEnvio, true)) {
      throw ERecusa(Texto("A transação %s já foi averbada como %s: não será enviada de novo.",
                          {numero, tipoEnvio}));
    }
    TAtemFilaRepository fila(fsessao);
    db::Transaction transacao(fsessao);
    // An entry already queued is left untouched, and the method returns without a commit because
    // nothing was written.
    if (fila.Buscar(numTransVenda, tipoEnvio)) {
      return TReenvio::JaNaFila;
    }
    // Enqueued with an empty DateTime, together with the transaction and the kind.
    fila.Inserir(TAtemFilaModel(DateTime{}, numTransVenda, tipoEnvio));
    transacao.Commit();
    return TReenvio::Enfileirado;
  });
}

// ---- report of the period's endorsements ----

std::unique_ptr<db::MemTable> TControladorDesk::Averbacoes(const TFiltroLog& filtro) {
  // The filter's choice of rows is replaced so only accepted rows come back. The date and branch
  // checks of Log still apply.
  TFiltroLog aceitas = filtro;
  aceitas.linhas = TFiltroLog::Linhas::Averbadas;
  const auto log = Log(aceitas);
  // The period is written from the dates as the caller passed them.
  const std::string periodo = Texto("%s a %s", {Dia(filtro.inicio), Dia(filtro.fim)});
  std::vector<db::MemTable::Column> colunas = {
      {"DTLOG", db::FieldType::DateTime},        {"CODFILIAL", db::FieldType::String},
      {"NUMTRANSVENDA", db::FieldType::Integer}, {"NUMNOTA", db::FieldType::Integer},
      {"TIPOENVIO", db::FieldType::String},      {"NUMEROAVERBACAO", db::FieldType::String},
      {"NOMESEGURADORA", db::FieldType::String}, {"CNPJSEGURADORA", db::FieldType::String},
      {"VLRAVERBACAO", db::FieldType::Float},    {"PERIODO", db::FieldType::String},
      {"OBSERVACAO", db::FieldType::String}};
  std::vector<std::vector<db::Value>> linhas;
  for (log->First(); !log->Eof(); log->Next()) {
    const db::Field dtLog = log->FieldByName("DTLOG");
    // Indices 5 to 8 hold the insurer's data and 10 the observation. They start NULL and are
    // filled below.
    std::vector<db::Value> linha = {dtLog.IsNull() ? db::Value{} : db::Value(dtLog.AsDateTime()),
                                    log->FieldByName("CODFILIAL").AsValue(),
                                    Numero(log->FieldByName("NUMTRANSVENDA")),
                                    Numero(log->FieldByName("NUMNOTA")),
                                    log->FieldByName("TIPOENVIO").AsValue(),
                                    {},
                                    {},
                                    {},
                                    {},
                                    periodo,
                                    {}};
    // One answer that does not read costs its own row's data only.
    try {
      // Each row has its own try, so an answer that cannot be parsed only fills this row's
      // observation.
      const auto retorno = ATMLerRetorno(TextoDe(log->FieldByName("XMLRETORNO")));
      const auto seguro = retorno ? TAtemWebService::DadosDoSeguro(*retorno) : std::nullopt;
      if (seguro) {
        linha[5] = seguro->NumeroAverbacao();
        linha[6] = seguro->NomeSeguradora();
        linha[7] = seguro->CNPJSeguradora();
        linha[8] = seguro->ValorAverbado();
      } else {
        linha[10] = Texto("A resposta do AT&M não traz os dados do seguro.");
      }
    } catch (const std::exception& e) {
      linha[10] = Texto("A resposta do AT&M não pôde ser lida: %s", {e.what()});
    }
    linhas.push_back(std::move(linha));
  }
  // Sorted the opposite way from Log: oldest DTLOG first, then ascending transaction number.
  std::stable_sort(linhas.begin(), linhas.end(),
                   [](const std::vector<db::Value>& a, const std::vector<db::Value>& b) {
                     return std::tie(a[0], a[2]) < std::tie(b[0], b[2]);
                   });
  return std::make_unique<db::MemTable>(std::move(colunas), std::move(linhas));
}

// ---- queue ----

std::unique_ptr<db::MemTable> TControladorDesk::Fila() {
  return Banco("Erro ao ler a fila de averbação.", [&] {
    auto tabela = TAtemFilaRepository(fsessao).Listar();
    return Ordenada(*tabela, {"NUMTRANSVENDA", "TIPOENVIO", "DTINCLUSAO"},
                    [](const std::vector<db::Value>& a, const std::vector<db::Value>& b) {
                      // Index 2 is DTINCLUSAO, so the oldest inclusion comes first, then
                      // transaction number, then kind.
                      return std::tie(a[2], a[0], a[1]) < std::tie(b[2], b[0], b[1]);
                    });
  });
}

// ---- insurance back-fill ----

std::unique_ptr<TSeguroNota> TControladorDesk::Seguro(double numTransVenda) {
  auto tabela = operador::TConsultas(fsessao).Seguro(numTransVenda);
  // Returns null when the query finds no invoice. Otherwise only the first row is read.
  if (tabela->IsEmpty()) {
    return nullptr;
  }
  tabela->First();
  auto seguro = std::make_unique<TSeguroNota>();
  seguro->numNota =
      tabela->FieldByName("NUMNOTA").IsNull() ? 0 : tabela->FieldByName("NUMNOTA").AsFloat();
  seguro->especie = TextoDe(tabela->FieldByName("ESPECIE"));
  seguro->codFilial = TextoDe(tabela->FieldByName("CODFILIAL"));
  seguro->numeroAverbacao = TextoDe(tabela->FieldByName("NUMEROAVERBACAO"));
  seguro->numeroApolice = TextoDe(tabela->FieldByName("NUMEROAPOLICE"));
  seguro->cnpjSeguradora = TextoDe(tabela->FieldByName("CNPJSEGURADORA"));
  seguro->nomeSeguradora = TextoDe(tabela->FieldByName("NOMESEGURADORA"));
  seguro->valorAverbado = TextoDe(tabela->FieldByName("VLRAVERBACAO"));
  return seguro;
}

TPreenchimento TControladorDesk::PreencherSeguro(double numTransVenda, TSeguroNota* depois) {
  // Re-send permission also covers the back-fill.
  ExigirPermissao(TControle::ReenviarDocumentos);
  return Banco("Erro ao preencher os dados do seguro.", [&] {
    TAtemLogRepository log(fsessao);  // the table, where missing
    auto antes = Seguro(numTransVenda);
    // A transaction without an outgoing invoice is refused.
    if (!antes) {
      throw ERecusa(Texto("A transação %s não tem nota fiscal de saída: nada a preencher.",
                          {Inteiro(numTransVenda)}));
    }
    TPreenchimento resultado = TPreenchimento::JaPreenchido;
    // Only an empty endorsement number triggers the script. Otherwise the result is JaPreenchido
    // and nothing is written.
    if (antes->numeroAverbacao.empty()) {
      db::Transaction transacao(fsessao);
      TAtemSeguraRepository(fsessao).ExecutarScriptDadosSeguro(numTransVenda);
      transacao.Commit();
      // Read again after the commit. Preenchido only if the endorsement number is now set;
      // otherwise NadaAPreencher.
      antes = Seguro(numTransVenda);
      resultado = antes && !antes->numeroAverbacao.empty() ? TPreenchimento::Preenchido
                                                           : TPreenchimento::NadaAPreencher;
    }
    // `depois` is optional, and it is filled only when the invoice could be read.
    if (depois && antes) {
      *depois = *antes;
    }
    return resultado;
  });
}

}  // namespace vx::desk
