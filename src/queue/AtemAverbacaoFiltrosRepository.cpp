/*
 * Stores one filter row, always the row with ID 1, in VXINTEGRACAOATEMFILTROAVERBAC. The
 * constructor first tries to create the table. Buscar runs a fixed SELECT and copies each column
 * into a new model through its setters. Salvar and Atualizar send a fixed INSERT or UPDATE, bind
 * the same twenty-one parameters through VincularParametros, execute, and then read the row back
 * through Buscar. The caller therefore gets what the database holds, not a copy of its argument.
 * The session and clock are references kept for the repository's whole lifetime.
 */
#include "queue/AtemAverbacaoFiltrosRepository.h"

#include "schema/TabelasIntegracao.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <exception>

namespace vx {
namespace {

// Appends the statement lines to the query's SQL one at a time, in list order, so the text sent
// matches the static lists line for line.
void AdicionarLinhas(db::Query& query, const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    query.SQL().Add(line);
  }
}

// The parameters of both writes; each carries the property of its name.
void VincularParametros(db::Query& query, const TAtemAverbacaoFiltroModel& model) {
  // Every name bound here appears as :NAME in both SqlSalvar and SqlAtualizar. A new column means
  // editing both statements, this list and Buscar's reads together.
  query.ParamByName("FILIALID").SetAsString(model.FilialId());
  query.ParamByName("FILIALDESCRICAO").SetAsString(model.FilialDescricao());
  query.ParamByName("VEICULOID").SetAsString(model.VeiculoId());
  query.ParamByName("VEICULODESCRICAO").SetAsString(model.VeiculoDescricao());
  query.ParamByName("CFOPID").SetAsString(model.CfopId());
  query.ParamByName("CFOPDESCRICAO").SetAsString(model.CfopDescricao());
  query.ParamByName("ENVIARNOTASCANCELADOS").SetAsString(model.EnviarNotasCanceladas());
  query.ParamByName("ENVIARSIMPLESREMESSA").SetAsString(model.EnviarSimplesRemessa());
  // The five numeric fields are bound as floats. They match the doubles Buscar reads back with
  // AsFloat; every other field is bound as text.
  query.ParamByName("NUMNOTAINICIAL").SetAsFloat(model.NumNotaInicial());
  query.ParamByName("NUMNOTAFINAL").SetAsFloat(model.NumNotaFinal());
  query.ParamByName("NUMCARINICIAL").SetAsFloat(model.NumCarInicial());
  query.ParamByName("NUMCARFINAL").SetAsFloat(model.NumCarFinal());
  query.ParamByName("NUMTRANSVENDA").SetAsFloat(model.NumTransVenda());
  query.ParamByName("FRETEDESPACHOCIF").SetAsString(model.FreteDespachoCif());
  query.ParamByName("FRETEDESPACHOFOB").SetAsString(model.FreteDespachoFob());
  query.ParamByName("TIPOAVERBACAONFE").SetAsString(model.TipoAverbacaoNfe());
  query.ParamByName("TIPOAVERBACAOCTE").SetAsString(model.TipoAverbacaoCte());
  query.ParamByName("FRETEDESPACHOTERCEIRO").SetAsString(model.FreteDespachoTerceiros());
  query.ParamByName("FRETEDESPACHOREMETENTE").SetAsString(model.FreteDespachoRemetente());
  query.ParamByName("FRETEDESPACHODESTINATARIO").SetAsString(model.FreteDespachoDestinatario());
  query.ParamByName("FRETEDESPACHOSEMTRANSPORTE").SetAsString(model.FreteDespachoSemTransporte());
}

}  // namespace

TAtemAverbacaoFiltrosRepository::TAtemAverbacaoFiltrosRepository(db::Session& dblogin,
                                                                 const Clock& clock)
    : fdblogin(dblogin), fclock(clock) {
  // Table creation runs inside the constructor, so the schema step has been attempted before any
  // of Buscar, Salvar or Atualizar can run.
  CriarTabela();
}

void TAtemAverbacaoFiltrosRepository::CriarTabela() {
  try {
    // The helper gets the same session the queries use. Only failures derived from std::exception
    // are swallowed below; any other exception still leaves the constructor.
    CriarTabelaFiltro(fdblogin);
  } catch (const std::exception&) {
    // Creation never fails the construction: a missing table shows up in the
    // first statement that uses it.
  }
}

const std::vector<std::string>& TAtemAverbacaoFiltrosRepository::SqlBuscar() {
  // A function-local static, built on the first call (thread-safe since C++11) and returned by
  // reference. Every caller shares the same vector. The trailing spaces inside some lines are sent
  // as written. WHERE ID = 1 limits the result to at most the one filter row.
  static const std::vector<std::string> lines = {
      "SELECT ID",
      "      ,FILIALID",
      "      ,FILIALDESCRICAO",
      "      ,VEICULOID",
      "      ,VEICULODESCRICAO ",
      "      ,CFOPID ",
      "      ,CFOPDESCRICAO ",
      "      ,ENVIARNOTASCANCELADOS ",
      "      ,ENVIARSIMPLESREMESSA ",
      "      ,NUMNOTAINICIAL ",
      "      ,NUMNOTAFINAL ",
      "      ,NUMCARINICIAL ",
      "      ,NUMCARFINAL ",
      "      ,NUMTRANSVENDA ",
      "      ,FRETEDESPACHOCIF ",
      "      ,FRETEDESPACHOFOB ",
      "      ,TIPOAVERBACAONFE",
      "      ,TIPOAVERBACAOCTE",
      "      ,FRETEDESPACHOTERCEIRO  ",
      "      ,FRETEDESPACHOREMETENTE  ",
      "      ,FRETEDESPACHODESTINATARIO  ",
      "      ,FRETEDESPACHOSEMTRANSPORTE  ",
      "FROM VXINTEGRACAOATEMFILTROAVERBAC",
      "WHERE ID = 1",
  };
  return lines;
}

const std::vector<std::string>& TAtemAverbacaoFiltrosRepository::SqlSalvar() {
  // The ID is the literal 1 and the model's Id is never bound, so every insert targets row 1. When
  // row 1 already exists, the outcome depends on the key that CriarTabelaFiltro creates.
  static const std::vector<std::string> lines = {
      "INSERT INTO VXINTEGRACAOATEMFILTROAVERBAC(ID",
      "   ,FILIALID ",
      "   ,FILIALDESCRICAO  ",
      "   ,VEICULOID  ",
      "   ,VEICULODESCRICAO  ",
      "   ,CFOPID  ",
      "   ,CFOPDESCRICAO  ",
      "   ,ENVIARNOTASCANCELADOS  ",
      "   ,ENVIARSIMPLESREMESSA  ",
      "   ,NUMNOTAINICIAL  ",
      "   ,NUMNOTAFINAL  ",
      "   ,NUMCARINICIAL  ",
      "   ,NUMCARFINAL  ",
      "   ,NUMTRANSVENDA  ",
      "   ,FRETEDESPACHOCIF  ",
      "   ,FRETEDESPACHOFOB  ",
      "   ,TIPOAVERBACAONFE ",
      "   ,TIPOAVERBACAOCTE ",
      "   ,FRETEDESPACHOTERCEIRO  ",
      "   ,FRETEDESPACHOREMETENTE  ",
      "   ,FRETEDESPACHODESTINATARIO  ",
      "   ,FRETEDESPACHOSEMTRANSPORTE  ",
      "   ) ",
      "  VALUES(1",
      "   ,:FILIALID ",
      "   ,:FILIALDESCRICAO  ",
      "   ,:VEICULOID  ",
      "   ,:VEICULODESCRICAO  ",
      "   ,:CFOPID  ",
      "   ,:CFOPDESCRICAO  ",
      "   ,:ENVIARNOTASCANCELADOS  ",
      "   ,:ENVIARSIMPLESREMESSA  ",
      "   ,:NUMNOTAINICIAL  ",
      "   ,:NUMNOTAFINAL  ",
      "   ,:NUMCARINICIAL  ",
      "   ,:NUMCARFINAL  ",
      "   ,:NUMTRANSVENDA  ",
      "   ,:FRETEDESPACHOCIF  ",
      "   ,:FRETEDESPACHOFOB  ",
      "   ,:TIPOAVERBACAONFE ",
      "   ,:TIPOAVERBACAOCTE ",
      "   ,:FRETEDESPACHOTERCEIRO  ",
      "   ,:FRETEDESPACHOREMETENTE  ",
      "   ,:FRETEDESPACHODESTINATARIO  ",
      "   ,:FRETEDESPACHOSEMTRANSPORTE  ",
      "   )",
  };
  return lines;
}

const std::vector<std::string>& TAtemAverbacaoFiltrosRepository::SqlAtualizar() {
  // Touches only row 1. With no such row it changes nothing, and Atualizar's following Buscar
  // returns null.
  static const std::vector<std::string> lines = {
      "UPDATE VXINTEGRACAOATEMFILTROAVERBAC",
      "   SET FILIALID = :FILIALID",
      "      ,FILIALDESCRICAO = :FILIALDESCRICAO ",
      "      ,VEICULOID = :VEICULOID ",
      "      ,VEICULODESCRICAO = :VEICULODESCRICAO ",
      "      ,CFOPID = :CFOPID ",
      "      ,CFOPDESCRICAO = :CFOPDESCRICAO ",
      "      ,ENVIARNOTASCANCELADOS = :ENVIARNOTASCANCELADOS ",
      "      ,ENVIARSIMPLESREMESSA = :ENVIARSIMPLESREMESSA ",
      "      ,NUMNOTAINICIAL = :NUMNOTAINICIAL ",
      "      ,NUMNOTAFINAL = :NUMNOTAFINAL ",
      "      ,NUMCARINICIAL = :NUMCARINICIAL ",
      "      ,NUMCARFINAL = :NUMCARFINAL ",
      "      ,NUMTRANSVENDA = :NUMTRANSVENDA ",
      "      ,FRETEDESPACHOCIF = :FRETEDESPACHOCIF ",
      "      ,FRETEDESPACHOFOB = :FRETEDESPACHOFOB ",
      "      ,TIPOAVERBACAONFE = :TIPOAVERBACAONFE",
      "      ,TIPOAVERBACAOCTE = :TIPOAVERBACAOCTE",
      "      ,FRETEDESPACHOTERCEIRO = :FRETEDESPACHOTERCEIRO ",
      "      ,FRETEDESPACHOREMETENTE = :FRETEDESPACHOREMETENTE ",
      "      ,FRETEDESPACHODESTINATARIO = :FRETEDESPACHODESTINATARIO ",
      "      ,FRETEDESPACHOSEMTRANSPORTE = :FRETEDESPACHOSEMTRANSPORTE ",
      " WHERE ID = 1",
  };
  return lines;
}

std::unique_ptr<TAtemAverbacaoFiltroModel> TAtemAverbacaoFiltrosRepository::Buscar() {
  db::Query query(fdblogin);
  AdicionarLinhas(query, SqlBuscar());
  query.Open();
  // An empty result is reported as null rather than as an exception, so callers must check the
  // pointer before use.
  if (query.IsEmpty()) {
    return nullptr;
  }
  // Positions on the single row that the ID = 1 condition can return.
  query.First();
  // The model is built with the repository's clock, so the dates it carries come from that clock.
  auto model = std::make_unique<TAtemAverbacaoFiltroModel>(fclock);
  // ID comes back as an integer and is narrowed to int32. The five NUM columns below are read as
  // doubles, mirroring how VincularParametros binds them.
  model->SetId(static_cast<std::int32_t>(query.FieldByName("ID").AsInteger()));
  model->SetFilialId(query.FieldByName("FILIALID").AsString());
  model->SetFilialDescricao(query.FieldByName("FILIALDESCRICAO").AsString());
  model->SetVeiculoId(query.FieldByName("VEICULOID").AsString());
  model->SetVeiculoDescricao(query.FieldByName("VEICULODESCRICAO").AsString());
  model->SetCfopId(query.FieldByName("CFOPID").AsString());
  model->SetCfopDescricao(query.FieldByName("CFOPDESCRICAO").AsString());
  model->SetEnviarNotasCanceladas(query.FieldByName("ENVIARNOTASCANCELADOS").AsString());
  model->SetEnviarSimplesRemessa(query.FieldByName("ENVIARSIMPLESREMESSA").AsString());
  model->SetNumNotaInicial(query.FieldByName("NUMNOTAINICIAL").AsFloat());
  model->SetNumNotaFinal(query.FieldByName("NUMNOTAFINAL").AsFloat());
  model->SetNumCarInicial(query.FieldByName("NUMCARINICIAL").AsFloat());
  model->SetNumCarFinal(query.FieldByName("NUMCARFINAL").AsFloat());
  model->SetNumTransVenda(query.FieldByName("NUMTRANSVENDA").AsFloat());
  model->SetFreteDespachoCif(query.FieldByName("FRETEDESPACHOCIF").AsString());
  model->SetFreteDespachoFob(query.FieldByName("FRETEDESPACHOFOB").AsString());
  model->SetTipoAverbacaoNfe(query.FieldByName("TIPOAVERBACAONFE").AsString());
  model->SetTipoAverbacaoCte(query.FieldByName("TIPOAVERBACAOCTE").AsString());
  model->SetFreteDespachoTerceiros(query.FieldByName("FRETEDESPACHOTERCEIRO").AsString());
  model->SetFreteDespachoRemetente(query.FieldByName("FRETEDESPACHOREMETENTE").AsString());
  model->SetFreteDespachoDestinatario(query.FieldByName("FRETEDESPACHODESTINATARIO").AsString());
  model->SetFreteDespachoSemTransporte(query.FieldByName("FRETEDESPACHOSEMTRANSPORTE").AsString());
  return model;
}

std::unique_ptr<TAtemAverbacaoFiltroModel> TAtemAverbacaoFiltrosRepository::Salvar(
    const TAtemAverbacaoFiltroModel& model) {
  {
    // The query lives in its own block, so it is destroyed before Buscar opens another query on
    // the same session.
    db::Query query(fdblogin);
    AdicionarLinhas(query, SqlSalvar());
    VincularParametros(query, model);
    query.ExecSQL();
  }
  // Rereads row 1 and returns it, so values come back as the database stored them.
  return Buscar();
}

std::unique_ptr<TAtemAverbacaoFiltroModel> TAtemAverbacaoFiltrosRepository::Atualizar(
    const TAtemAverbacaoFiltroModel& model) {
  {
    // Same scoping as Salvar: this query ends before Buscar runs its own.
    db::Query query(fdblogin);
    AdicionarLinhas(query, SqlAtualizar());
    VincularParametros(query, model);
    query.ExecSQL();
  }
  // Null here means row 1 was absent, so the update changed nothing.
  return Buscar();
}

}  // namespace vx
