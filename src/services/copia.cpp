/*
 * Copies rows between company databases: an invoice or an order with its items, one registry row,
 * or sets of rows sent to many stores. There are two routes. EmpresaAnexada attaches the
 * destination to the source's connection and gives the prefix that INSERT ... SELECT statements
 * use; otherwise the rows are read into memory and written through the destination's own
 * connection or file. Columns come from the catalogue, so a table's layout must be declared before
 * it is copied. Conditions travel as SQL text with their values, so that one condition can count,
 * delete and copy the same rows.
 */
#include "services/copia.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/motor_direto.h"
#include "data/resultado.h"
#include "data/identidade_banco.h"
#include "data/sessao.h"
#include "services/parametros.h"
#include "services/registro.h"

#include <QHash>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace krav {

namespace {

EscolhaUnica& escolhaInstalada()
{
    // Shared by the three functions that install, test and call the chooser. It is empty until one
    // is installed, and escolheUm then answers as if the user had chosen nothing.
    static EscolhaUnica e;
    return e;
}

/// The catalogue's spelling of a field, as SQL text; a name the table does
/// not have is a program error.
QString coluna(const Banco& b, const DefTabela& def, const QString& nome)
{
    const DefCampo* c = def.campo(nome);
    if (!c)
        throw ErroBanco(QStringLiteral("Campo %1 não existe na tabela %2").arg(nome, def.nome));
    return b.nomeSql(c->nome);
}

TipoCampo tipoDe(const DefTabela& def, const QString& nome)
{
    const DefCampo* c = def.campo(nome);
    // An unknown name falls back to String instead of failing; igualdades is still covered,
    // because it calls coluna first and that throws.
    return c ? c->tipo : TipoCampo::String;
}

/// A bound value in a select list: PostgreSQL cannot tell its type from
/// the context, so it is cast to the column's.
QString marcador(const Banco& b, TipoCampo t)
{
    return dialeto::marcadorTipado(b, t);
}

/// Equality conditions on the named fields, with their values bound.
struct Condicao {
    // The question marks in sql take valores strictly in order, so whoever extends the text must
    // append the value at the same point.
    QString sql;
    QVariantList valores;
};

Condicao igualdades(const Banco& b, const DefTabela& def, const QStringList& campos, const QVariantList& valores)
{
    Condicao c;
    QStringList partes;
    for (int i = 0; i < campos.size(); ++i) {
        // Filial and Num_Nota with 1 and 250 give two "= ?" parts joined by AND and the values 1,
        // 250. Fields and values pair by position.
        partes << coluna(b, def, campos[i]) + QStringLiteral(" = ?");
        c.valores << b.paraMotor(valores.value(i), tipoDe(def, campos[i]));
    }
    c.sql = partes.join(QStringLiteral(" AND "));
    return c;
}

/// Copies the rows of `def` that match `onde` into the same table behind
/// `prefixoDestino`, every column by name, with the `trocas` (field name ->
/// value) put in place of the source's values. Returns the rows copied.
int copiaLinhas(Banco& b, const DefTabela& def, const QString& prefixoDestino, const Condicao& onde,
                const QList<QPair<QString, QVariant>>& trocas = {})
{
    QHash<QString, TrocaColuna> porCampo;
    for (const auto& [nome, valor] : trocas) {
        const DefCampo* c = def.campo(nome);
        if (!c)
            throw ErroBanco(QStringLiteral("Campo %1 não existe na tabela %2").arg(nome, def.nome));
        // The key is the catalogue's spelling in lower case, because InsereCopiaLinhas looks
        // replacements up that way, whatever spelling the caller used.
        porCampo.insert(c->nome.toLower(), {marcador(b, c->tipo), {b.paraMotor(valor, c->tipo)}});
    }
    const QString tabela = b.nomeSql(def.nome);
    // The source table has no alias in this FROM, so its own name qualifies the columns. It goes
    // without a prefix and therefore means the source's table, while the prefix applies to the
    // INSERT alone.
    return InsereCopiaLinhas(b, def, prefixoDestino, tabela, porCampo,
                             QStringLiteral("FROM %1 WHERE %2").arg(tabela, onde.sql), onde.valores);
}

qint64 contaLinhas(Banco& b, const QString& prefixo, const DefTabela& def, const Condicao& onde)
{
    return b.escalar(QStringLiteral("SELECT COUNT(*) FROM %1%2 WHERE %3").arg(prefixo, b.nomeSql(def.nome), onde.sql),
                     onde.valores)
        .toLongLong();
}

// ---- ClonaNotaFiscal steps --------------------------------------------------

QString letraSistema(const QString& dada, bool pergunta)
{
    // Only a typed F or E changes the letter. No question asked, a cancel, a blank or any other
    // text all give back the caller's letter, the last after a message.
    if (!pergunta)
        return dada;
    const QString padrao = LeParametroTexto(bancoEmpresa(), QString::number(contexto().FilialAtual),
                                            QStringLiteral("ClonarNfTextoCampoSistema"));
    const std::optional<QString> r =
        dialogos().entrada(QStringLiteral("Digite Sistema : F ou E :"), QStringLiteral("Digite F ou E :"), padrao, false);
    const QString letra = r.value_or(QString()).trimmed().toUpper();
    if (letra.isEmpty())
        return dada;
    if (letra == QLatin1String("F") || letra == QLatin1String("E"))
        return letra;
    dialogos().mostra(QStringLiteral("Sistema inválido. Voce deve selecionar F ou E. Neste caso, o sistema não será "
                                     "alterado na nf de destino!"));
    return dada;
}

/// The number the clone gets, or nothing when the user gave none. Types 1
/// and 3 take the branch's counter under its lock; it stays taken even when
/// the user types another number, so two stations never propose the same.
std::optional<int> numeroDoClone(Banco& origem, int filial, int tipoDestino)
{
    registraTabelasFilial();
    Table tf(QStringLiteral("Filial"), &origem);
    tf.Open();
    // The lock comes before the counter is read, so the value raised below is still the current
    // one. If the branch is not found or its lock is not obtained, the counter stays untouched and
    // the number comes from the invoices on file.
    const bool travado = tf.FindKey({filial}) && TravaRegistro(tf);
    QString proposta;
    if (travado && (tipoDestino == 1 || tipoDestino == 3)) {
        Field& f = tf[tipoDestino == 1 ? QStringLiteral("UltimaNota") : QStringLiteral("UltimCupom")];
        // A counter at 120 becomes 121, and 121 is both posted and proposed.
        f.SetAsInteger(f.AsInteger() + 1);
        tf.Post();
        proposta = QString::number(f.AsInteger());
    } else {
        if (travado)
            tf.Cancel();
        const DefTabela& notas = Catalogo::global().obtem(QStringLiteral("Notas"));
        origem.garanteTabela(notas);
        const QString sql = QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3 = ? AND (%4 IS NULL OR %4 <> ?) AND %5 = ? AND %6 = ?")
                                .arg(coluna(origem, notas, QStringLiteral("Num_Nota")), origem.nomeSql(notas.nome),
                                     coluna(origem, notas, QStringLiteral("Filial")), coluna(origem, notas, QStringLiteral("SERIE")),
                                     coluna(origem, notas, QStringLiteral("SISTEMA")), coluna(origem, notas, QStringLiteral("Tipo_Nota")));
        // MAX over no rows is NULL, which reads as 0, so a branch without such invoices is offered
        // 1; with 250 as the largest it is offered 251.
        const qint64 maior =
            origem.escalar(sql, {filial, QStringLiteral("CUP"), QStringLiteral("F"), tipoDestino}).toLongLong();
        dialogos().erro(QStringLiteral("Atualize a parametrização de notas fiscais manualmente para acertar a "
                                       "numeração da ultima nota!"));
        proposta = QString::number(maior + 1);
    }
    tf.Close();
    const std::optional<QString> r =
        dialogos().entrada(QStringLiteral("Digite numero nf :"), QStringLiteral("Numero :"), proposta, false);
    if (!r || r->trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const int n = r->trimmed().toInt(&ok);
    // A text that is no number creates nothing, as an empty answer does.
    if (!ok)
        return std::nullopt;
    return n;
}

// Both values come from the same HISTEST row: estHist goes to the clone's header and paramHist to
// the Parametro of its items, so they have to be applied together.
struct HistoricoEscolhido {
    QVariant estHist;
    QVariant paramHist;
};

std::optional<HistoricoEscolhido> historicoDoClone(Banco& origem)
{
    // An empty result means that the clone keeps the history copied from the source. That covers a
    // "no", a cancelled choice and a code that is not in the table.
    if (dialogos().confirma(QStringLiteral("Você deseja alterar o histórico de estoque na nota resultante ?"))
        != Botao::Sim)
        return std::nullopt;
    PedidoEscolhaUnica pedido;
    pedido.banco = &origem;
    pedido.tabela = QStringLiteral("HISTEST");
    pedido.campoCodigo = QStringLiteral("Est_Hist");
    pedido.campoDescricao = QStringLiteral("DESCR_HIST");
    const std::optional<QString> codigo = escolheUm(pedido);
    if (!codigo || codigo->trimmed().isEmpty())
        return std::nullopt;
    const DefTabela& hist = Catalogo::global().obtem(QStringLiteral("HISTEST"));
    origem.garanteTabela(hist);
    QSqlQuery q = origem.executa(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ?")
                                     .arg(coluna(origem, hist, QStringLiteral("Est_Hist")),
                                          coluna(origem, hist, QStringLiteral("Param_Hist")), origem.nomeSql(hist.nome)),
                                 {codigo->trimmed().toLongLong()});
    if (!q.next())
        return std::nullopt;
    HistoricoEscolhido h{q.value(0), q.value(1)};
    // The values are already copied into h; finishing the query ends the read on the connection
    // that the clone is about to write through.
    q.finish();
    return h;
}

} // namespace

// Builds one INSERT ... SELECT that runs wholly inside the engine, so no row passes through the
// program. The column list and the expression list grow in the same pass over the catalogue, which
// keeps them aligned: a replaced field contributes its expression, any other field the source's
// column. The result is the number of rows inserted.
int InsereCopiaLinhas(Banco& b, const DefTabela& def, const QString& destino, const QString& alias,
                      const QHash<QString, TrocaColuna>& trocas, const QString& de, const QVariantList& valoresDe)
{
    QStringList colunas, expressoes;
    QVariantList valores;
    for (const DefCampo& c : def.campos) {
        // A counter is left out, so that the destination gives the new row its own number instead
        // of one it may already use.
        if (c.tipo == TipoCampo::AutoInc)
            continue;
        const QString nome = b.nomeSql(c.nome);
        colunas << nome;
        auto it = trocas.constFind(c.nome.toLower());
        if (it == trocas.constEnd()) {
            expressoes << alias + QLatin1Char('.') + nome;
        } else {
            expressoes << it->expressao;
            valores += it->valores;
        }
    }
    const QString sql = QStringLiteral("INSERT INTO %1%2 (%3) SELECT %4 %5")
                            .arg(destino, b.nomeSql(def.nome), colunas.join(QStringLiteral(", ")),
                                 expressoes.join(QStringLiteral(", ")), de);
    // The replacements' values go first because their question marks stand in the SELECT list,
    // ahead of those in the FROM and WHERE text. Replacing Num_Nota by 251 for branch 1 gives
    // "SELECT Notas.Filial, ? FROM Notas WHERE Filial = ?" with 251, then 1.
    return b.executa(sql, valores + valoresDe).numRowsAffected();
}

void defineEscolhaUnica(EscolhaUnica escolha) { escolhaInstalada() = std::move(escolha); }

bool temEscolhaUnica() { return bool(escolhaInstalada()); }

std::optional<QString> escolheUm(const PedidoEscolhaUnica& pedido)
{
    if (!escolhaInstalada())
        return std::nullopt;
    return escolhaInstalada()(pedido);
}

// ============================================================== ClonaNotaFiscal

void ClonaNotaFiscal(int filial, int tipoOrigem, int numeroOrigem, int codClifor, int tipoDestino,
                     const QDate& dataEntradaOrigem, const QString& novaData, Banco& origem, const QString& destino,
                     const QString& sistema, bool perguntaNumero, bool perguntaHistorico, bool perguntaSistema)
{
    Contexto& ctx = contexto();
    // Cleared before anything can fail and filled in only at the very end, so an early return or
    // an exception leaves it empty and the caller can tell that no clone was made.
    ctx.NumeroNotaClonada.clear();
    registraTabelasMovPed();
    QDate data = QDate::currentDate();
    if (!novaData.trimmed().isEmpty()) {
        // A blank date means today. Any other text must be a real calendar day in this format:
        // "31/02/2024" is refused here, before any question is put to the user or any table
        // touched.
        data = QDate::fromString(novaData.trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!data.isValid())
            throw ErroBanco(QStringLiteral("'%1' is not a valid date").arg(novaData));
    }

    const QString letra = letraSistema(sistema, perguntaSistema);

    int numero = numeroOrigem;
    if (perguntaNumero) {
        const std::optional<int> n = numeroDoClone(origem, filial, tipoDestino);
        if (!n)
            return;
        numero = *n;
    }

    const Catalogo& cat = Catalogo::global();
    const DefTabela& notas = cat.obtem(QStringLiteral("Notas"));
    const DefTabela& notai = cat.obtem(QStringLiteral("Notai"));
    const DefTabela& notai3 = cat.obtem(QStringLiteral("NOTAI3"));
    // Declared outside the transaction's block, so the destination is attached before the
    // transaction begins and stays so after it ends; the final count still needs the prefix.
    EmpresaAnexada dst(origem, destino, {notas.nome, notai.nome, notai3.nome});

    {
        Condicao existe = igualdades(origem, notas, {QStringLiteral("Filial"), QStringLiteral("Num_Nota"),
                                                     QStringLiteral("Tipo_Nota"), QStringLiteral("SISTEMA")},
                                     {filial, numero, tipoDestino, QStringLiteral("F")});
        const QString serie = coluna(origem, notas, QStringLiteral("SERIE"));
        // A null series has to be named, since in SQL NULL <> 'CUP' is not true; without that part
        // an invoice with no series would not count as already existing.
        existe.sql += QStringLiteral(" AND (%1 IS NULL OR %1 <> ?)").arg(serie);
        existe.valores << QStringLiteral("CUP");
        if (contaLinhas(origem, dst.prefixo(), notas, existe) > 0) {
            dialogos().mostra(QStringLiteral("Nota já existente! Operação cancelada!"));
            return;
        }
    }

    std::optional<HistoricoEscolhido> historico;
    if (perguntaHistorico)
        historico = historicoDoClone(origem);

    // Header, items and complements all carry these five fields, so one list of names and one of
    // values find the source document in the three tables.
    const QStringList camposDoc{QStringLiteral("Filial"), QStringLiteral("Num_Nota"), QStringLiteral("Cod_Clifor"),
                                QStringLiteral("DT_ENTRADA"), QStringLiteral("Tipo_Nota")};
    const QVariantList valoresDoc{filial, numeroOrigem, codClifor, dataEntradaOrigem, tipoOrigem};

    // Header, source mark, items and complements are one unit of work: a
    // failure on any of them leaves neither company changed.
    bool criado = false;
    {
        Transacao tr(origem);
        // Only the listed columns change; the rest of the header is carried over as it stands in
        // the source. The names must exist in the catalogue, or copiaLinhas throws and the
        // transaction is not confirmed.
        QList<QPair<QString, QVariant>> cabecalho{{QStringLiteral("Num_Nota"), numero},
                                                  {QStringLiteral("DT_ENTRADA"), data},
                                                  {QStringLiteral("DT_EMISSAO"), data},
                                                  {QStringLiteral("Tipo_Nota"), tipoDestino},
                                                  {QStringLiteral("SISTEMA"), letra}};
        if (historico)
            cabecalho << qMakePair(QStringLiteral("Est_Hist"), historico->estHist);
        // No row inserted means that the source header was not found. The items are then not
        // tried, and the transaction ends without being confirmed.
        criado = copiaLinhas(origem, notas, dst.prefixo(), igualdades(origem, notas, camposDoc, valoresDoc), cabecalho) > 0;
        if (criado) {
            const Condicao doc = igualdades(origem, notas, camposDoc, valoresDoc);
            // This writes to the source's header, not to the clone: the table name has no prefix.
            // The store is bound first because SET precedes WHERE.
            origem.executa(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                               .arg(origem.nomeSql(notas.nome), coluna(origem, notas, QStringLiteral("Loja")), doc.sql),
                           QVariantList{ctx.LojaAtual} + doc.valores);

            // The items must get the header's new number, date and type, or they would not belong
            // to the clone. ANO_MES is the same date as year and month, so 05/03/2024 gives
            // "202403", and it has to change along with the dates.
            QList<QPair<QString, QVariant>> itens{{QStringLiteral("Num_Nota"), numero},
                                                  {QStringLiteral("DT_ENTRADA"), data},
                                                  {QStringLiteral("Tipo_Nota"), tipoDestino},
                                                  {QStringLiteral("DT_LANCAM"), data},
                                                  {QStringLiteral("ANO_MES"), data.toString(QStringLiteral("yyyyMM"))}};
            if (historico)
                itens << qMakePair(QStringLiteral("Parametro"), historico->paramHist);
            copiaLinhas(origem, notai, dst.prefixo(), igualdades(origem, notai, camposDoc, valoresDoc), itens);

            copiaLinhas(origem, notai3, dst.prefixo(), igualdades(origem, notai3, camposDoc, valoresDoc),
                        {{QStringLiteral("Num_Nota"), numero},
                         {QStringLiteral("DT_ENTRADA"), data},
                         {QStringLiteral("Tipo_Nota"), tipoDestino}});
            tr.confirma();
        }
    }

    // Judged by the header actually written; a source that was not found
    // creates nothing and says so instead of handing back a number.
    const Condicao novo = igualdades(origem, notas,
                                     {QStringLiteral("Filial"), QStringLiteral("Num_Nota"), QStringLiteral("Cod_Clifor"),
                                      QStringLiteral("DT_ENTRADA")},
                                     {filial, numero, codClifor, data});
    if (!criado || contaLinhas(origem, dst.prefixo(), notas, novo) == 0) {
        dialogos().mostra(QStringLiteral("Erro ao lançar nf numero ") + QString::number(numero));
        return;
    }
    dialogos().mostra(QStringLiteral("Nota fiscal de numero ") + QString::number(numero)
                      + QStringLiteral(" lançada com sucesso.!"));
    ctx.NumeroNotaClonada = QString::number(numero);
}

// ==================================================== CopiaRegistroOutraEmpresa

namespace {

/// The condition one key field puts on the copy, from the value's text.
void condicaoChave(const Banco& b, const DefCampo& c, const QString& valor, QStringList& partes, QVariantList& valores)
{
    const QString col = b.nomeSql(c.nome);
    switch (c.tipo) {
    // A counter is numbered by each database for itself, so it cannot identify the same row in two
    // companies and adds no condition.
    case TipoCampo::AutoInc: return;
    case TipoCampo::String:
    case TipoCampo::Memo:
        if (valor.isEmpty()) {
            // NULL and an empty text count as the same blank key, whichever of the two a database
            // holds; "= ''" alone would miss the NULL.
            partes << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col);
        } else {
            partes << col + QStringLiteral(" = ?");
            valores << b.paraMotor(valor, c.tipo);
        }
        return;
    case TipoCampo::Date:
    case TipoCampo::DateTime: {
        // "20/01/2024" and "2024-01-20" give the same day. A text that is neither, a blank
        // included, looks for rows without a date.
        QDate d = QDate::fromString(valor.trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            d = QDate::fromString(valor.trimmed(), Qt::ISODate);
        if (!d.isValid()) {
            partes << col + QStringLiteral(" IS NULL");
            return;
        }
        partes << col + QStringLiteral(" = ?");
        // For a DateTime column the value is the start of the day and the comparison is equality,
        // so a row stamped later that day does not match.
        valores << b.paraMotor(c.tipo == TipoCampo::Date ? QVariant(d) : QVariant(d.startOfDay()), c.tipo);
        return;
    }
    case TipoCampo::Boolean: {
        const QString v = valor.trimmed().toLower();
        partes << col + QStringLiteral(" = ?");
        valores << b.paraMotor(v == QLatin1String("true") || v == QLatin1String("1"), c.tipo);
        return;
    }
    // The comma is read as the decimal mark: "12,5" becomes 12.5. A thousands point is not
    // understood, so "1.234,5" turns into "1.234.5" and is refused with an exception.
    default: {
        // Blank numbers are stored as NULL (key parts as 0).
        const QString v = QString(valor.trimmed()).replace(QLatin1Char(','), QLatin1Char('.'));
        if (v.isEmpty()) {
            partes << QStringLiteral("(%1 IS NULL OR %1 = 0)").arg(col);
            return;
        }
        bool ok = false;
        const double n = v.toDouble(&ok);
        if (!ok)
            throw ErroBanco(QStringLiteral("'%1' is not a valid number").arg(valor));
        partes << col + QStringLiteral(" = ?");
        // Whole-number columns are bound as integers, so "7,0" is compared as 7; Float, Currency
        // and BCD keep the fraction.
        if (tipoNumerico(c.tipo) && c.tipo != TipoCampo::Float && c.tipo != TipoCampo::Currency && c.tipo != TipoCampo::BCD)
            valores << b.paraMotor(qint64(n), c.tipo);
        else
            valores << b.paraMotor(n, c.tipo);
        return;
    }
    }
}

Condicao condicoesChave(const Banco& b, const DefTabela& def, const QStringList& campos, const QStringList& valores)
{
    Condicao c;
    QStringList partes;
    for (int i = 0; i < campos.size(); ++i) {
        // Names are trimmed, so "Filial | Codigo" works as a field list. Text values are not
        // trimmed, since blanks may be part of a text key.
        const DefCampo* campo = def.campo(campos[i].trimmed());
        if (!campo)
            throw ErroBanco(QStringLiteral("Campo %1 não existe na tabela %2").arg(campos[i], def.nome));
        condicaoChave(b, *campo, valores.value(i), partes, c.valores);
    }
    c.sql = partes.isEmpty() ? QStringLiteral("1 = 1") : partes.join(QStringLiteral(" AND "));
    return c;
}

// The target must already be in insert or edit, and posting is left to the caller. Key fields are
// copied along with the others; counters are skipped, so an updated row keeps its own.
void copiaCampos(DataSet& de, DataSet& para, const DefTabela& def)
{
    for (const DefCampo& c : def.campos) {
        if (c.tipo == TipoCampo::AutoInc)
            continue;
        para[c.nome].SetValue(de[c.nome].Value());
    }
}

} // namespace

// Answers the destination's directory when the row was written there, and an empty text when
// nothing was: no company chosen or found, no source row, the update declined or the lock not
// obtained. The chosen company is remembered in Contexto, so a run of copies asks once, unless a
// flag tells it to forget the choice or to ask again.
QString CopiaRegistroOutraEmpresa(QWidget* dono, const QString& camposChave, const QString& valoresChave,
                               const QString& tabela, bool esqueceDestino, bool perguntaDestino)
{
    Contexto& ctx = contexto();
    registraTabelasFilial();
    if (esqueceDestino)
        ctx.EmpresaDestinoCopia.clear();
    if (ctx.EmpresaDestinoCopia.isEmpty() || perguntaDestino) {
        PedidoEscolhaUnica pedido;
        pedido.banco = &bancoInstalacao();
        pedido.tabela = QStringLiteral("Empresa");
        pedido.campoCodigo = QStringLiteral("Codigo");
        pedido.campoDescricao = QStringLiteral("Nome");
        pedido.preSelecionado = ctx.EmpresaDestinoCopia;
        pedido.dono = dono;
        // A cancelled choice clears the remembered company too, so the next call asks again
        // instead of using the old one.
        ctx.EmpresaDestinoCopia = escolheUm(pedido).value_or(QString()).trimmed();
    }
    if (ctx.EmpresaDestinoCopia.isEmpty()) {
        dialogos().caixa(QStringLiteral("Você deve selecionar ao menos um registro !"), QString(),
                         Botao::Ok | Botao::Cancelar, TipoMensagem::Informacao);
        return QString();
    }

    Banco& inst = bancoInstalacao();
    const DefTabela& empresas = Catalogo::global().obtem(QStringLiteral("Empresa"));
    inst.garanteTabela(empresas);
    bool codigoOk = false;
    const int codigo = ctx.EmpresaDestinoCopia.toInt(&codigoOk);
    QSqlQuery q = inst.executa(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                   .arg(coluna(inst, empresas, QStringLiteral("Diretorio")), inst.nomeSql(empresas.nome),
                                        coluna(inst, empresas, QStringLiteral("Codigo"))),
                               {codigoOk ? codigo : -1});
    // The -1 only keeps the query valid when the code is no number; codigoOk is tested first, so a
    // row found for it would not be taken.
    const bool achou = codigoOk && q.next();
    const QString diretorio = achou ? q.value(0).toString() : QString();
    q.finish();
    if (!achou) {
        dialogos().mostra(QStringLiteral("Erro ao selecionar empresa de destino!!!"));
        return QString();
    }

    const DefTabela& def = Catalogo::global().obtem(tabela);
    const QStringList campos = camposChave.split(QLatin1Char('|'));
    const QStringList valores = valoresChave.split(QLatin1Char('|'));
    // A missing value would otherwise be read as an empty text, and condicaoChave would then
    // search for blank keys. "1||3" is complete for three fields, its second one blank on purpose;
    // values beyond the fields are ignored.
    if (valores.size() < campos.size())
        throw ErroBanco(QStringLiteral("Valores de chave incompletos para %1").arg(def.nome));

    Banco& atual = bancoEmpresa();
    const Condicao naOrigem = condicoesChave(atual, def, campos, valores);
    Table origem(def.nome, &atual);
    origem.SetFilter(naOrigem.sql, naOrigem.valores);
    origem.SetFiltered(true);
    origem.Open();
    if (origem.IsEmpty())
        return QString(); // nothing to copy

    std::unique_ptr<Banco> outra = abreBancoDoDiretorio(diretorio);
    outra->garanteTabela(def);
    // The condition is built again for the other connection, since column names and values are
    // written for the engine of the database they go to.
    const Condicao noDestino = condicoesChave(*outra, def, campos, valores);
    // Declared after outra and so destroyed before it, which keeps the table from outliving its
    // connection.
    Table alvo(def.nome, outra.get());
    alvo.SetFilter(noDestino.sql, noDestino.valores);
    alvo.SetFiltered(true);
    alvo.Open();
    if (alvo.IsEmpty()) {
        alvo.Append();
        copiaCampos(origem, alvo, def);
        alvo.Post();
        return diretorio;
    }
    if (dialogos().confirma(QStringLiteral("O registro ja existe na base de destino. Deseja atualizar?")) != Botao::Sim)
        return QString();
    alvo.First();
    // The row is locked before its fields are replaced; without the lock nothing has been changed
    // yet and the copy can simply stop.
    if (!TravaRegistro(alvo))
        return QString();
    copiaCampos(origem, alvo, def);
    alvo.Post();
    return diretorio;
}

// ======================================================== CopiaPedidoOutraBase

bool CopiaPedidoOutraBase(int filial, int numero, int codClifor, Banco& origem, const QString& destino,
                          const QString& sistema)
{
    registraTabelasMovPed();
    const Catalogo& cat = Catalogo::global();
    // The order's tables; companions whose layout nobody declared yet have
    // no rows the program could have written.
    QStringList tabelas;
    for (const QString& t : {QStringLiteral("Pdcps"), QStringLiteral("Pdcpi"), QStringLiteral("PdCpO"),
                             QStringLiteral("PdcpiCx"), QStringLiteral("pdcpscv2")}) {
        if (const DefTabela* d = cat.procura(t))
            tabelas << d->nome;
    }
    EmpresaAnexada dst(origem, destino, tabelas);
    const QStringList campos{QStringLiteral("Filial"), QStringLiteral("SISTEMA"), QStringLiteral("Num_PdCp"),
                             QStringLiteral("Cod_Clifor")};
    const QVariantList valores{filial, sistema, numero, codClifor};

    const DefTabela& pdcps = cat.obtem(QStringLiteral("Pdcps"));
    // The header alone decides whether the order is already there. The test runs before the
    // transaction, so a refusal has nothing to undo.
    if (contaLinhas(origem, dst.prefixo(), pdcps, igualdades(origem, pdcps, campos, valores)) > 0) {
        dialogos().erro(QStringLiteral("Pedido já existe na base de destino!"));
        return false;
    }
    Transacao tr(origem);
    for (const QString& t : tabelas) {
        const DefTabela& def = cat.obtem(t);
        // No replacements are given, so the order keeps its number, client and system at the
        // destination. If a later table fails, the exception leaves the transaction unconfirmed
        // and the tables before it are not kept either.
        copiaLinhas(origem, def, dst.prefixo(), igualdades(origem, def, campos, valores));
    }
    tr.confirma();
    return true;
}

// ============================================================== TrocaBancoForm

namespace {
std::map<QString, std::unique_ptr<Banco>>& bancosPorNome()
{
    // Keyed by the resolved location and not by the name given, so different names for one place
    // share a connection. The unique_ptr keeps each Banco at a fixed address, so references stay
    // good while the map grows.
    static std::map<QString, std::unique_ptr<Banco>> m;
    return m;
}
} // namespace

Banco& bancoPorNome(const QString& nome)
{
    const QString n = nome.trimmed();
    // The context's alias and one fixed name both stand for the open company, whatever their case,
    // and are answered without resolving a location.
    if (n.compare(contexto().AliasBanco, Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("Tirvel"), Qt::CaseInsensitive) == 0)
        return bancoEmpresa();
    const QString local = localDoDiretorio(n);
    // A name that leads to the open company's own location gets that connection, so the program
    // does not work on one database through two.
    if (temBancoEmpresa() && bancoEmpresa().local() == local)
        return bancoEmpresa();
    auto& m = bancosPorNome();
    auto it = m.find(local);
    if (it == m.end())
        it = m.emplace(local, abreBancoDoDiretorio(n)).first;
    return *it->second;
}

// Destroys the connections opened by name. References handed out by bancoPorNome end here, so
// datasets still set to one of them must be closed or moved first; the company's own connection is
// not in the map and stays.
void fechaBancosPorNome() { bancosPorNome().clear(); }

void TrocaBancoForm(const QString& nome, const std::vector<DataSet*>& dataSets)
{
    if (nome.trimmed().isEmpty())
        return;
    Banco& b = bancoPorNome(nome);
    for (DataSet* ds : dataSets) {
        if (!ds)
            continue;
        // Each dataset is closed before its connection is replaced, so no rows of the old database
        // stay open under the new one. It is left closed for the caller to open; null entries are
        // skipped.
        ds->Close();
        ds->setBanco(&b);
    }
}

void TrocaBancoForm(const QString& nome, DonoDataSets& form) { TrocaBancoForm(nome, form.dataSetsDoFormulario()); }


// ---- another company's tables within one connection ------------------------

EmpresaAnexada::EmpresaAnexada(Banco& origem, const QString& diretorio, const QStringList& tabelas) : origem_(origem)
{
    // A blank directory or the source's own attaches nothing and leaves the prefix unset, so the
    // same statements then address the source's tables. eOrigem_ lets callers avoid work that
    // makes no sense within one database.
    if (diretorio.trimmed().isEmpty() || eOBancoDoDiretorio(origem, diretorio)) {
        eOrigem_ = true;
        for (const QString& t : tabelas)
            origem.garanteTabela(t);
        return;
    }
    {
        // The destination's tables are made through a connection of its own, which this block
        // closes before the same database is attached to the source.
        std::unique_ptr<Banco> outro = abreBancoDoDiretorio(diretorio);
        for (const QString& t : tabelas)
            outro->garanteTabela(t);
    }
    for (const QString& t : tabelas)
        origem.garanteTabela(t);
    local_ = localDoDiretorio(diretorio);
    prefixo_ = origem.anexa(local_);
}

EmpresaAnexada::~EmpresaAnexada()
{
    // local_ is filled only when another database was attached. The detach may throw, and an
    // exception leaving a destructor would end the program, so it is dropped here.
    if (!local_.isEmpty()) {
        try {
            origem_.desanexa(local_);
        } catch (...) {
        }
    }
}

LinhasDeTabela LinhasDeTabela::comChave(const Banco& b, const QString& tabela, const QStringList& campos,
                                        const QVariantList& valores)
{
    const DefTabela& def = Catalogo::global().obtem(tabela);
    // The values leave here already converted for the engine of b. Later steps bind them as they
    // stand, so b should be of the same engine as the databases the condition will run on.
    const Condicao c = igualdades(b, def, campos, valores);
    return {tabela, c.sql, c.valores};
}

int SubstituiLinhasAnexada(Banco& origem, const EmpresaAnexada& destino, const LinhasDeTabela& linhas)
{
    // Within a single database the DELETE would remove the very rows that the copy is about to
    // read.
    if (destino.eOrigem())
        return 0;
    const DefTabela& def = Catalogo::global().obtem(linhas.tabela);
    // Deleting first also removes rows that the source no longer has, and keeps the copied keys
    // from colliding. No transaction is opened here, so a caller that needs both steps or neither
    // must hold one.
    origem.executa(QStringLiteral("DELETE FROM %1%2 WHERE %3").arg(destino.prefixo(), origem.nomeSql(def.nome), linhas.onde),
                   linhas.valores);
    return copiaLinhas(origem, def, destino.prefixo(), Condicao{linhas.onde, linhas.valores});
}

// A store's tables are written only where its database is: one that is
// missing is reported, never created empty.
static void exigeBancoDaLoja(const QString& diretorio)
{
    if (!existeBancoDoDiretorio(diretorio))
        throw ErroBanco(QStringLiteral("Banco de dados da loja não encontrado: %1").arg(lugarDoDiretorio(diretorio)));
}

static std::unique_ptr<Banco> abreBancoDaLoja(const QString& diretorio)
{
    exigeBancoDaLoja(diretorio);
    return abreBancoDoDiretorio(diretorio);
}

namespace {

/// The rows of one table read from the source, every field by name.
struct LinhasLidas {
    // Points into the global catalogue and is not owned. The names in colunas and the values of
    // each row follow the order of def->campos, which sqlInsercao and the binding rely on.
    const DefTabela* def = nullptr;
    QString colunas;
    std::vector<QVariantList> linhas; ///< the fields' values as the program reads them
};

// The result has one entry for each entry of linhas, in the same order, even when no row matched.
// The writers use one index for both lists, and an entry without rows still means that the
// destination's matching rows are to be deleted.
std::vector<LinhasLidas> leLinhasDaOrigem(Banco& origem, const std::vector<LinhasDeTabela>& linhas)
{
    std::vector<LinhasLidas> lidas;
    for (const LinhasDeTabela& l : linhas) {
        const DefTabela& def = Catalogo::global().obtem(l.tabela);
        origem.garanteTabela(def);
        QStringList nomes;
        for (const DefCampo& c : def.campos)
            nomes << origem.nomeSql(c.nome);
        LinhasLidas r{&def, nomes.join(QStringLiteral(", ")), {}};
        Resultado q = rodaPreparada(
            origem, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(r.colunas, origem.nomeSql(def.nome), l.onde), l.valores);
        while (q.proxima()) {
            QVariantList linha;
            linha.reserve(qsizetype(def.campos.size()));
            // Values are turned into the program's own types, so that a destination on another
            // engine can convert them again with its own paraMotor.
            for (int i = 0; i < int(def.campos.size()); ++i)
                linha << Banco::doMotor(q.valor(i), def.campos[size_t(i)].tipo);
            r.linhas.push_back(linha);
        }
        lidas.push_back(std::move(r));
    }
    return lidas;
}

QString sqlInsercao(const Banco& b, const LinhasLidas& r)
{
    QStringList marcas;
    // One mark for each catalogue field, counters included: unlike InsereCopiaLinhas, this route
    // gives the destination the source's counter values.
    for (size_t i = 0; i < r.def->campos.size(); ++i)
        marcas << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(b.nomeSql(r.def->nome), r.colunas, marcas.join(QStringLiteral(", ")));
}

/// One company written through a connection of the program's own: the
/// tables made or given their missing columns first, then the rows
/// replaced in one transaction.
void gravaPeloBanco(const std::vector<LinhasDeTabela>& linhas, const std::vector<LinhasLidas>& lidas,
                    const QString& diretorio)
{
    std::unique_ptr<Banco> destino = abreBancoDaLoja(diretorio);
    // Done before the transaction starts, so a change of layout stays out of the unit that
    // replaces the rows.
    for (const LinhasLidas& r : lidas)
        destino->garanteTabela(*r.def);
    Transacao t(*destino);
    for (size_t n = 0; n < linhas.size(); ++n) {
        const LinhasLidas& r = lidas[n];
        // The DELETE runs even when the source had no matching row, so the store ends without them
        // as well.
        destino->executa(QStringLiteral("DELETE FROM %1 WHERE %2").arg(destino->nomeSql(r.def->nome), linhas[n].onde),
                         linhas[n].valores);
        const QString insert = sqlInsercao(*destino, r);
        for (const QVariantList& linha : r.linhas) {
            QVariantList valores;
            for (int i = 0; i < linha.size(); ++i)
                valores << destino->paraMotor(linha[i], r.def->campos[size_t(i)].tipo);
            destino->executa(insert, valores);
        }
    }
    t.confirma();
}

// ---- a store's SQLite file written on the C API ------------------------------

/// What one table of the copy needs in a store's file, with its rows ready
/// to bind: the catalogue's columns and the indexes Banco::garanteTabela
/// makes (their names as its statements give them).
struct TabelaDaCopia {
    QString nome; ///< lower case
    QSet<QString> colunas;
    QSet<QString> indices;
    QByteArray exclui;
    QVariantList valoresExclui;
    QByteArray insere;
    std::vector<QVariantList> linhas; ///< as the engine takes them (Banco::paraMotor)
};

struct CopiaSqlite {
    std::vector<TabelaDaCopia> tabelas;
    QByteArray catalogo; ///< one read of the tables' columns and indexes
    QVariantList nomes;
};

/// Whether every table of the copy can go straight to the store's file:
/// on SQLite, with no counter field (whose trigger the data layer keeps).
bool copiaDiretaSqlite(const Banco& origem, const std::vector<LinhasLidas>& lidas)
{
    // The rows are converted once by the source's connection and bound unchanged in the store's
    // file, which holds only if both sides are SQLite.
    if (!origem.sqlite() || motorDoAmbiente() != Motor::SQLite)
        return false;
    for (const LinhasLidas& r : lidas)
        for (const DefCampo& c : r.def->campos)
            if (c.tipo == TipoCampo::AutoInc)
                return false;
    return true;
}

CopiaSqlite preparaCopiaSqlite(const Banco& origem, const std::vector<LinhasDeTabela>& linhas,
                               const std::vector<LinhasLidas>& lidas)
{
    // Takes the index name out of each DDL statement: 'CREATE UNIQUE INDEX IF NOT EXISTS "IX_A" ON
    // ...' gives ix_a once the quotes are off and the case lowered. The pattern must follow the
    // form of the statements that ddl returns, or the index goes unchecked.
    static const QRegularExpression nomeIndice(QStringLiteral("^CREATE (?:UNIQUE )?INDEX IF NOT EXISTS (\\S+) ON "));
    CopiaSqlite c;
    QStringList nomes, colunas;
    for (size_t n = 0; n < lidas.size(); ++n) {
        const LinhasLidas& r = lidas[n];
        TabelaDaCopia t;
        t.nome = r.def->nome.toLower();
        for (const DefCampo& campo : r.def->campos)
            t.colunas.insert(campo.nome.toLower());
        for (const QString& d : origem.ddl(*r.def)) {
            const QRegularExpressionMatch m = nomeIndice.match(d);
            if (m.hasMatch())
                t.indices.insert(m.captured(1).remove(QLatin1Char('"')).toLower());
        }
        t.exclui = QStringLiteral("DELETE FROM %1 WHERE %2").arg(origem.nomeSql(r.def->nome), linhas[n].onde).toUtf8();
        t.valoresExclui = linhas[n].valores;
        t.insere = sqlInsercao(origem, r).toUtf8();
        for (const QVariantList& linha : r.linhas) {
            QVariantList valores;
            valores.reserve(linha.size());
            // The conversion is done here once, and the same bound values then serve each store
            // that is written.
            for (int i = 0; i < linha.size(); ++i)
                valores << origem.paraMotor(linha[i], r.def->campos[size_t(i)].tipo);
            t.linhas.push_back(std::move(valores));
        }
        c.nomes << t.nome;
        nomes << QStringLiteral("?%1").arg(n + 1);
        colunas << QStringLiteral(" UNION ALL SELECT 1, ?%1, lower(name) FROM pragma_table_info(?%1)").arg(n + 1);
        c.tabelas.push_back(std::move(t));
    }
    c.catalogo = (QStringLiteral("SELECT 0, lower(tbl_name), lower(name) FROM sqlite_master WHERE type = 'index' AND lower(tbl_name) IN (%1)")
                      .arg(nomes.join(QStringLiteral(", ")))
                  + colunas.join(QString()))
                     .toUtf8();
    return c;
}

/// A store's file opened for one copy with the settings of the program's
/// connections (write-ahead log, full sync, the same wait on a busy file,
/// the folding function), without what a copy never uses (record locks,
/// statement caches). The file must exist: it is never created here.
class ArquivoLoja {
public:
    explicit ArquivoLoja(const QString& arquivo)
    {
        // Without the create flag a missing file is an error. NOMUTEX leaves out SQLite's own
        // locking, so one object must not be used by two threads at once.
        const int rc = sqlite3_open_v2(arquivo.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite normally returns a handle even when opening fails; it carries the message and
            // must still be closed. The handle is null only when there was no memory for it, and
            // then the code alone gives the text.
            const QString erro = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(db_);
            db_ = nullptr;
            throw ErroBanco(QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(arquivo, erro));
        }
        sqlite3_extended_result_codes(db_, 1);
        try {
            ajustaConexaoSqlite(db_);
        } catch (...) {
            // A constructor that throws does not get its destructor run, so the handle is closed
            // here.
            sqlite3_close(db_);
            db_ = nullptr;
            throw;
        }
    }
    ~ArquivoLoja()
    {
        // Statements go first, because sqlite3_close refuses to close a connection that still has
        // one. Autocommit off afterwards means that substitui failed between BEGIN and COMMIT, and
        // its changes are undone.
        for (sqlite3_stmt* st : feitas_)
            sqlite3_finalize(st);
        if (db_) {
            if (!sqlite3_get_autocommit(db_))
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
        }
    }
    ArquivoLoja(const ArquivoLoja&) = delete;
    ArquivoLoja& operator=(const ArquivoLoja&) = delete;

    void executa(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            falha();
    }
    /// Kept until the file closes.
    sqlite3_stmt* prepara(const QByteArray& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            falha();
        // Only a statement that was really prepared is kept; the destructor finalizes it, so
        // callers must not.
        feitas_.push_back(st);
        return st;
    }
    /// Runs a write with its values, bound as the source's connection binds
    /// them (the same engine).
    void escreve(Banco& origem, sqlite3_stmt* st, const QVariantList& valores)
    {
        ligaSqlite(origem, st, valores);
        const int rc = sqlite3_step(st);
        // The outcome is already in rc, so the statement is reset in either case and is ready for
        // the next row's values.
        sqlite3_reset(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            falha();
    }

    /// True when every table has its columns and indexes.
    bool temTabelas(const CopiaSqlite& c)
    {
        sqlite3_stmt* st = prepara(c.catalogo);
        for (int i = 0; i < c.nomes.size(); ++i) {
            const QByteArray nome = c.nomes[i].toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since nome is gone at the end of each
            // turn while the statement runs after the loop.
            sqlite3_bind_text(st, i + 1, nome.constData(), int(nome.size()), SQLITE_TRANSIENT);
        }
        std::vector<qsizetype> colunas(c.tabelas.size()), indices(c.tabelas.size());
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QString tabela = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            const QString nome = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            for (size_t n = 0; n < c.tabelas.size(); ++n) {
                if (c.tabelas[n].nome != tabela)
                    continue;
                if (sqlite3_column_int(st, 0) == 1)
                    colunas[n] += c.tabelas[n].colunas.contains(nome) ? 1 : 0;
                else
                    indices[n] += c.tabelas[n].indices.contains(nome) ? 1 : 0;
            }
        }
        // Ends the read, so that this statement does not hold the file while tables are completed
        // or the write begins.
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            falha();
        // Only expected names were counted, so extras in the file do no harm: with 12 columns in
        // the catalogue, a file with those 12 and two more passes, and one that lacks a column
        // counts 11 and fails. A table that does not exist counts 0.
        for (size_t n = 0; n < c.tabelas.size(); ++n)
            if (colunas[n] != c.tabelas[n].colunas.size() || indices[n] != c.tabelas[n].indices.size())
                return false;
        return true;
    }

    /// Replaces the rows in one transaction that takes the write lock at
    /// once, as the program's chains do; a failure leaves the file as it was.
    void substitui(Banco& origem, const CopiaSqlite& c)
    {
        executa("BEGIN IMMEDIATE");
        for (const TabelaDaCopia& t : c.tabelas) {
            escreve(origem, prepara(t.exclui), t.valoresExclui);
            // The DELETE above has already run, so a source without rows still clears the store's;
            // only the INSERT is not worth preparing.
            if (t.linhas.empty())
                continue;
            sqlite3_stmt* insere = prepara(t.insere);
            for (const QVariantList& linha : t.linhas)
                escreve(origem, insere, linha);
        }
        // After some errors (disk full, I/O) SQLite ends the transaction
        // itself: nothing would be kept.
        if (sqlite3_get_autocommit(db_))
            throw ErroBanco(QStringLiteral("A transação foi desfeita pelo banco de dados; nada foi gravado."));
        executa("COMMIT");
    }

private:
    /// The wait for a file another station is writing, as the program's
    /// connections wait.

    [[noreturn]] void falha() const { lancaErroSqlite(db_); }

    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> feitas_;
};

/// One company written on its SQLite file; tables that lack anything are
/// first made or completed through a connection of the program's own.
void gravaNoArquivo(Banco& origem, const CopiaSqlite& c, const std::vector<LinhasLidas>& lidas, const QString& diretorio)
{
    exigeBancoDaLoja(diretorio);
    ArquivoLoja loja(arquivoDoDiretorio(diretorio));
    // The check reads the file through the connection already open, so a store with nothing
    // missing costs no second one. When one is needed, it closes at the end of the block, before
    // substitui asks for the write lock.
    if (!loja.temTabelas(c)) {
        std::unique_ptr<Banco> destino = abreBancoDaLoja(diretorio);
        for (const LinhasLidas& r : lidas)
            destino->garanteTabela(*r.def);
    }
    loja.substitui(origem, c);
}

} // namespace

// What one copy keeps between stores. The source is held by reference and must outlive the object,
// since grava compares directories with it and binds values through it. direta is filled only when
// the rows can go straight to SQLite files, and its presence picks the route.
struct CopiaParaEmpresas::Dados {
    Banco& origem;
    std::vector<LinhasDeTabela> linhas;
    std::vector<LinhasLidas> lidas;
    std::optional<CopiaSqlite> direta;
};

CopiaParaEmpresas::CopiaParaEmpresas(Banco& origem, std::vector<LinhasDeTabela> linhas)
    : d_(std::make_unique<Dados>(Dados{origem, std::move(linhas), {}, std::nullopt}))
{
    // The source is read once, here, and each later grava writes that same snapshot; changes made
    // to the source in between are not seen. The member is used because the parameter has been
    // moved from.
    d_->lidas = leLinhasDaOrigem(origem, d_->linhas);
    if (copiaDiretaSqlite(origem, d_->lidas))
        d_->direta = preparaCopiaSqlite(origem, d_->linhas, d_->lidas);
}

// Defined where Dados is complete, since unique_ptr needs the full type to delete it.
CopiaParaEmpresas::~CopiaParaEmpresas() = default;

void CopiaParaEmpresas::grava(const QString& diretorio)
{
    // The source already holds these rows, so its own directory in a list of stores is passed
    // over.
    if (eOBancoDoDiretorio(d_->origem, diretorio))
        return;
    if (d_->direta)
        gravaNoArquivo(d_->origem, *d_->direta, d_->lidas, diretorio);
    else
        gravaPeloBanco(d_->linhas, d_->lidas, diretorio);
}

void CopiaLinhasParaEmpresas(Banco& origem, const std::vector<LinhasDeTabela>& linhas, const QStringList& diretorios)
{
    // Stores are written one after another, each in a transaction of its own. A failure at the
    // third leaves the first two written and the rest untouched, and the exception goes to the
    // caller.
    CopiaParaEmpresas copia(origem, linhas);
    for (const QString& diretorio : diretorios)
        copia.grava(diretorio);
}

void ExcluiLinhasDasEmpresas(const std::vector<LinhasDeTabela>& linhas, const QStringList& diretorios)
{
    for (const QString& diretorio : diretorios) {
        // The open company is passed over, so its rows stay even if its directory is in the list.
        if (temBancoEmpresa() && eOBancoDoDiretorio(bancoEmpresa(), diretorio))
            continue;
        std::unique_ptr<Banco> destino = abreBancoDaLoja(diretorio);
        Transacao t(*destino);
        for (const LinhasDeTabela& l : linhas) {
            const DefTabela& def = Catalogo::global().obtem(l.tabela);
            // A store that never had the table gets it here, so the DELETE finds nothing to remove
            // instead of failing and holding back the other tables.
            destino->garanteTabela(def);
            destino->executa(QStringLiteral("DELETE FROM %1 WHERE %2").arg(destino->nomeSql(def.nome), l.onde), l.valores);
        }
        t.confirma();
    }
}

} // namespace krav

