/*
 * Drives the entry of a processing-service invoice over the cursors shared through DMNotas(), with
 * `chave` naming the document being worked on. FormShow starts or loads a document and positions
 * the cursors. The field handlers then edit the header or a line, and postaPendentes writes those
 * edits to the database. Totals, receivables and the final save work from the stored rows, so each
 * of these steps posts first and stops when posting fails. Two cursor pairs serve the lines:
 * TNotai and TNotaiMO take entries, while TNotaIDisp and TNotaiMODisp feed the grids and the
 * change panel. btnOK and btnCancelar end the cycle.
 */
#include "invoicing/beneficiamento/movfatura_sarvi.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/erros.h"
#include "invoicing/beneficiamento/dm_notas.h"
#include "invoicing/beneficiamento/duplicatas_nota_simples.h"
#include "invoicing/beneficiamento/entrada_nota_simples.h"
#include "invoicing/beneficiamento/gravacao_nota_simples.h"
#include "services/copia.h"
#include "services/registro.h"

#include <QDate>
#include <map>

namespace krav {

namespace {

// The document key as field names; novoItem splits it to copy the header's key into a new line, so
// each name must exist in both tables.
const QString kDocumento = QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA");

// Tests Active first, so a cursor that was never opened counts as having nothing to post or
// cancel.
bool pendente(DataSet& d) { return d.Active() && (d.State() == dsEdit || d.State() == dsInsert); }

} // namespace

// Takes the database from the shared header cursor, so the direct queries here and the cursors
// work on the same one.
MovFaturaSarviLogica::MovFaturaSarviLogica() : b_(DMNotas().TNotas.banco()) {}

Table& MovFaturaSarviLogica::cabecalho() { return DMNotas().TNotas; }

Table& MovFaturaSarviLogica::linhas(bool maoDeObra) { return maoDeObra ? DMNotas().TNotaiMO : DMNotas().TNotai; }

// Brings all the cursors onto document `k`. The header has to stand on its row before
// ligaAoCabecalho runs, and `chave` is set last, so the handlers that test it see a document only
// once the cursors are ready.
void MovFaturaSarviLogica::posiciona(const ChaveDocumento& k)
{
    TDMNotas& dm = DMNotas();
    b_.garanteTabela(QStringLiteral("Notas"));
    // The header is closed and opened again even when active, so the key is sought in freshly read
    // rows; the other tables are opened only when they are not open yet.
    if (dm.TNotas.Active())
        dm.TNotas.Close();
    dm.TNotas.Open();
    dm.TNotas.FindKey({k.filial, k.numNota, k.tipoNota, k.codClifor, k.dtEntrada});
    for (Table* t : {&dm.TNotai, &dm.TNotaIDisp, &dm.TNotaiMO, &dm.TNotaiMODisp, &dm.TClifor, &dm.TEstado, &dm.TEstProma}) {
        b_.garanteTabela(t->TableName());
        if (!t->Active())
            t->Open();
    }
    dm.ligaAoCabecalho();
    // The tables that supply the descriptions are only made sure of here, not opened. The nature
    // chooser's cursor stays closed too, until abreEscolhaNatureza opens it.
    for (const QString& t : TDMNotas::tabelasDasDescricoes())
        b_.garanteTabela(t);
    b_.garanteTabela(QStringLiteral("Duplicat"));
    if (!dm.QDupli.Active())
        dm.QDupli.Open();
    chave = k;
}

// Clears what the previous document left and then takes one of two ways. An alteration needs both
// Tag 2 and the prepared data; any other combination starts a new document, which is also how
// btnOK moves on to the next one.
bool MovFaturaSarviLogica::FormShow(const std::optional<AlteracaoNotaSimples>& alteracao)
{
    totais.reset();
    // Lifts the block geraDuplicatas sets on a settled receivable, since that block belongs to the
    // previous document.
    okPermitido = true;
    PainelAtivo.clear();
    if (Tag == 2 && alteracao) {
        // The discount and its target must be in place before calculaTotais below, which passes
        // both to the stored pass.
        desconto = alteracao->desconto;
        descontoNaMaoDeObra = alteracao->descontoNaMaoDeObra;
        dias = alteracao->dias;
        transferencia = alteracao->transferencia;
        observacoes = alteracao->observacoes;
        posiciona(alteracao->chave);
        calculaTotais();
        return true;
    }
    desconto = Moeda();
    descontoNaMaoDeObra = false;
    dias = {};
    transferencia.clear();
    observacoes.clear();
    const std::optional<ChaveDocumento> k = IniciaNotaSimples(b_, contexto().FilialAtual, QDate::currentDate());
    if (!k)
        return false;
    posiciona(*k);
    return true;
}

// Copies the client's defaults into the header without posting it. An unknown client or a refused
// lock leaves the header as it was and still returns true, because false is kept for the client
// without a bank.
bool MovFaturaSarviLogica::clienteSaiu()
{
    TDMNotas& dm = DMNotas();
    Table& n = dm.TNotas;
    const int cliente = int(n[QStringLiteral("Cod_Clifor")].AsInteger());
    if (!dm.TClifor.Locate(QStringLiteral("Filial;Cod_Clifor"), {n[QStringLiteral("Filial")].Value(), cliente}))
        return true;
    // A header already in edit or insert skips the lock; one that is only browsed must get it
    // before the first field is written.
    if (n.State() == dsBrowse && !TravaRegistro(n))
        return true;
    const QString estado = dm.TClifor[QStringLiteral("ESTADO")].AsString().trimmed();
    // The rate comes from the client's state. A state that is not found gives an empty value,
    // which converts to 0 and so raises the same warning as a stored zero.
    const QVariant icms = b_.escalar(QStringLiteral("SELECT Icms_Sai FROM Estado WHERE ESTADO = ?"), {estado});
    n[QStringLiteral("ESTADO")].SetAsString(estado);
    n[QStringLiteral("PERC_ICMS")].SetAsFloat(icms.toDouble());
    if (icms.toDouble() == 0)
        dialogos().avisa(QStringLiteral("ICMS ZERADO"));
    n[QStringLiteral("COMPLNATOP")].SetAsString(QString());
    const bool rs = estado == QLatin1String("RS");
    // The entry year picks the code's length and the state its first digit: an entry in 2003 gives
    // 5101 for RS and 6101 elsewhere, while one in 2002 gives 511 or 611.
    n[QStringLiteral("Nat_Oper")].SetAsInteger(n[QStringLiteral("DT_ENTRADA")].AsDate().year() > 2002 ? (rs ? 5101 : 6101)
                                                                                                   : (rs ? 511 : 611));
    n[QStringLiteral("Est_Hist")].SetAsInteger(51);
    n[QStringLiteral("Cod_Vend1")].SetValue(dm.TClifor[QStringLiteral("Cod_Vend1")].Value());
    n[QStringLiteral("Cod_Banco")].SetValue(dm.TClifor[QStringLiteral("Cod_Banco")].Value());
    // Called only after both the nature and its complement are set, since the chooser is sought by
    // the two together.
    naturezaSaiu();
    if (dm.TClifor[QStringLiteral("Cod_Banco")].AsInteger() == 0) {
        dialogos().avisa(QStringLiteral("Cliente sem banco definido"));
        return false;
    }
    return true;
}

// One routine serves every list: the map gives the table to search, its code and description
// columns, and the field that receives the code. The header is locked on demand, whereas a line
// must already be in edit or insert.
bool MovFaturaSarviLogica::escolhe(ListaSarvi lista)
{
    struct Lista {
        const char *tabela, *codigo, *descricao, *campo;
    };
    // The code column and the target field can differ: a seller is looked up by Cod_Vende but
    // written to Cod_Vend1. Goods and labour share the same product table and part only in the
    // cursor that is written.
    static const std::map<ListaSarvi, Lista> listas = {
        {ListaSarvi::Cliente, {"Clifor", "Cod_Clifor", "NOME", "Cod_Clifor"}},
        {ListaSarvi::Historico, {"HISTEST", "Est_Hist", "DESCR_HIST", "Est_Hist"}},
        {ListaSarvi::Vendedor, {"Vendedor", "Cod_Vende", "NOME_VENDE", "Cod_Vend1"}},
        {ListaSarvi::Transportadora, {"Transpor", "Tr_Codigo", "TR_NOME", "Tr_Codigo"}},
        {ListaSarvi::Banco, {"Banco", "Cod_Banco", "ABREV", "Cod_Banco"}},
        {ListaSarvi::Produto, {"Estproma", "Cod_Reduz", "NOME1", "Cod_Reduz"}},
        {ListaSarvi::MaoDeObra, {"Estproma", "Cod_Reduz", "NOME1", "Cod_Reduz"}},
    };
    if (!chave)
        return false;
    const Lista& l = listas.at(lista);
    const bool linha = lista == ListaSarvi::Produto || lista == ListaSarvi::MaoDeObra;
    Table& t = linha ? linhas(lista == ListaSarvi::MaoDeObra) : cabecalho();
    if (linha && !pendente(t))
        return false;
    const QString campo = QString::fromLatin1(l.campo);
    PedidoEscolhaUnica p;
    p.banco = &b_;
    p.tabela = QString::fromLatin1(l.tabela);
    p.campoCodigo = QString::fromLatin1(l.codigo);
    p.campoDescricao = QString::fromLatin1(l.descricao);
    // A zero code means nothing chosen yet, so the look-up opens without a preselected row.
    if (t[campo].AsInteger() != 0)
        p.preSelecionado = QString::number(t[campo].AsInteger());
    // A table kept per branch lists the document's branch only.
    if (Catalogo::global().obtem(p.tabela).campo(QStringLiteral("Filial"))) {
        p.camposIguais = {QStringLiteral("Filial")};
        p.valoresIguais = {cabecalho()[QStringLiteral("Filial")].Value()};
    }
    const std::optional<QString> escolhido = escolheUm(p);
    // Stays false both when the user leaves the list and when the returned text is no whole
    // number, so neither case writes a 0 into the field.
    bool numero = false;
    const int codigo = escolhido ? escolhido->trimmed().toInt(&numero) : 0;
    if (!numero)
        return false;
    // The lock is asked for only after the choice, so browsing the list and giving up holds no
    // record.
    if (t.State() == dsBrowse && !TravaRegistro(t))
        return false;
    t[campo].SetAsInteger(codigo);
    // The answer of clienteSaiu is not passed on: the client code has been written even when the
    // client has no bank. A line returns the outcome of codigoSaiu instead.
    if (lista == ListaSarvi::Cliente)
        clienteSaiu();
    else if (linha)
        return codigoSaiu(lista == ListaSarvi::MaoDeObra);
    return true;
}

void MovFaturaSarviLogica::abreEscolhaNatureza()
{
    Table& c = DMNotas().TCFop;
    b_.garanteTabela(c.TableName());
    if (!c.Active())
        c.Open();
    naturezaSaiu();
}

// Does nothing while the chooser is closed, so clienteSaiu can call it at any time.
void MovFaturaSarviLogica::naturezaSaiu()
{
    Table& c = DMNotas().TCFop;
    if (!c.Active())
        return;
    Table& n = cabecalho();
    // The complement is part of the key: a blank one is stored as the
    // empty text.
    c.FindNearest({n[QStringLiteral("Nat_Oper")].AsInteger(), n[QStringLiteral("COMPLNATOP")].AsString()});
}

// Copies the nature and its complement together, because one code may exist with several
// complements and the totals look the nature up by both.
bool MovFaturaSarviLogica::escolheNatureza()
{
    Table& c = DMNotas().TCFop;
    Table& n = cabecalho();
    if (!chave || !c.Active() || c.IsEmpty())
        return false;
    if (n.State() == dsBrowse && !TravaRegistro(n))
        return false;
    n[QStringLiteral("Nat_Oper")].SetValue(c[QStringLiteral("Cod_NatOpe")].Value());
    n[QStringLiteral("COMPLNATOP")].SetAsString(c[QStringLiteral("COMPLNATOP")].AsString());
    return true;
}

// Posts what is pending before appending, so an unfinished line is either stored or dropped first.
// The new line stays in insert until a later postaPendentes.
bool MovFaturaSarviLogica::novoItem(bool maoDeObra)
{
    if (!postaPendentes() || !chave)
        return false;
    Table& t = linhas(maoDeObra);
    Table& n = cabecalho();
    // An append may be refused by throwing Abortar; that becomes a plain false, and no field is
    // touched.
    try {
        t.Append();
    } catch (const Abortar&) {
        return false;
    }
    // Without the header's key the line would belong to no document, so it is copied before any
    // default is set.
    for (const QString& c : kDocumento.split(QLatin1Char(';')))
        t[c].SetValue(n[c].Value());
    t[QStringLiteral("Num_Item")].SetAsInteger(DMNotas().ProximoItem);
    t[QStringLiteral("Parametro")].SetValue(
        b_.escalar(QStringLiteral("SELECT Param_Hist FROM HISTEST WHERE Est_Hist = ?"), {n[QStringLiteral("Est_Hist")].Value()}));
    t[QStringLiteral("Cod_Deposi")].SetAsInteger(1);
    // Year and month of the entry date, so an entry on 15 March 2024 is stored as "202403".
    t[QStringLiteral("ANO_MES")].SetAsString(chave->dtEntrada.toString(QStringLiteral("yyyyMM")));
    t[QStringLiteral("LARGURA")].SetAsFloat(1);
    PainelAtivo = maoDeObra ? QStringLiteral("M") : QStringLiteral("P");
    return true;
}

// The grid shows the display cursor, but the edit happens on the entry cursor, so the line is
// carried from one to the other by its Num_Item. Pending edits are posted before the entry cursor
// moves.
bool MovFaturaSarviLogica::editaLinha(bool maoDeObra)
{
    TDMNotas& dm = DMNotas();
    Table& grade = maoDeObra ? dm.TNotaiMODisp : dm.TNotaIDisp;
    if (!grade.Active() || grade.IsEmpty())
        return novoItem(maoDeObra);
    if (!postaPendentes())
        return false;
    Table& t = linhas(maoDeObra);
    if (!t.Locate(QStringLiteral("Num_Item"), grade[QStringLiteral("Num_Item")].Value()))
        return false;
    PainelAtivo = maoDeObra ? QStringLiteral("M") : QStringLiteral("P");
    return TravaRegistro(t);
}

// With no edit open there is nothing to validate. A zero code is taken as giving the line up, so
// the user can leave an empty line without an error.
bool MovFaturaSarviLogica::codigoSaiu(bool maoDeObra)
{
    Table& t = linhas(maoDeObra);
    if (!pendente(t))
        return true;
    if (t[QStringLiteral("Cod_Reduz")].AsInteger() == 0) {
        t.Cancel();
        return true;
    }
    return preencheProduto(t, maoDeObra);
}

// Works on the cursor it is handed, so codigoSaiu uses it for the entry cursor and
// codigoAlteradoSaiu for the display one. It replaces description, price and unit with the
// product's own; an unknown code leaves the line unchanged and still pending.
bool MovFaturaSarviLogica::preencheProduto(Table& t, bool maoDeObra)
{
    const int codigo = int(t[QStringLiteral("Cod_Reduz")].AsInteger());
    b_.garanteTabela(QStringLiteral("Estproma"));
    QSqlQuery q = b_.executaPreparada(QStringLiteral("SELECT NOME1, LISTA1, UNID_PAD FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"),
                                      {t[QStringLiteral("Filial")].Value(), codigo});
    if (!q.next()) {
        dialogos().avisa(QStringLiteral("Produto não cadastrado"));
        return false;
    }
    t[QStringLiteral("DESCR_PROD")].SetAsString(q.value(0).toString());
    t[QStringLiteral("PRECO_UNIT")].SetAsFloat(q.value(1).toDouble());
    t[QStringLiteral("Unid_Pad")].SetAsString(q.value(2).toString());
    // Labour takes a fixed parameter, while goods take the one of the header's history, read anew
    // each time.
    if (maoDeObra)
        t[QStringLiteral("Parametro")].SetAsInteger(51);
    else
        t[QStringLiteral("Parametro")].SetValue(b_.escalar(QStringLiteral("SELECT Param_Hist FROM HISTEST WHERE Est_Hist = ?"),
                                                           {cabecalho()[QStringLiteral("Est_Hist")].Value()}));
    return true;
}

void MovFaturaSarviLogica::larguraSaiu()
{
    Table& t = linhas(false);
    if (contexto().FatModNf != 90 || !pendente(t))
        return;
    const double largura = t[QStringLiteral("LARGURA")].AsFloat();
    const QVariant nome = b_.escalar(QStringLiteral("SELECT NOME1 FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"),
                                     {t[QStringLiteral("Filial")].Value(), t[QStringLiteral("Cod_Reduz")].Value()});
    // The description must still equal the product's name, so the suffix is added once and a text
    // the user typed is kept. With width 250, a product sold by "PC" and named "CHAPA" becomes
    // "CHAPA 250 MM".
    if (largura != 0 && t[QStringLiteral("DESCR_PROD")].AsString() == nome.toString() &&
        t[QStringLiteral("Unid_Pad")].AsString().trimmed() == QLatin1String("PC"))
        t[QStringLiteral("DESCR_PROD")].SetAsString(nome.toString() + QLatin1Char(' ') + QString::number(largura) +
                                                   QStringLiteral(" MM"));
}

bool MovFaturaSarviLogica::alteraLinha(bool maoDeObra)
{
    TDMNotas& dm = DMNotas();
    Table& grade = maoDeObra ? dm.TNotaiMODisp : dm.TNotaIDisp;
    if (!chave || !grade.Active() || grade.IsEmpty() || !postaPendentes())
        return false;
    // A grid line already in edit is accepted as it is, without asking for its lock a second time.
    return pendente(grade) || TravaRegistro(grade);
}

bool MovFaturaSarviLogica::codigoAlteradoSaiu(bool maoDeObra)
{
    TDMNotas& dm = DMNotas();
    Table& grade = maoDeObra ? dm.TNotaiMODisp : dm.TNotaIDisp;
    if (!pendente(grade) || grade[QStringLiteral("Cod_Reduz")].AsInteger() == 0)
        return true;
    return preencheProduto(grade, maoDeObra);
}

// Checks the product again before posting, as the code may have changed since codigoAlteradoSaiu
// last ran. Returning false leaves the edit open on the panel.
bool MovFaturaSarviLogica::fechaAlteracao(bool maoDeObra)
{
    TDMNotas& dm = DMNotas();
    Table& grade = maoDeObra ? dm.TNotaiMODisp : dm.TNotaIDisp;
    if (pendente(grade)) {
        if (grade[QStringLiteral("Cod_Reduz")].AsInteger() == 0)
            grade.Cancel();
        else if (!b_.escalar(QStringLiteral("SELECT COUNT(*) FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"),
                             {grade[QStringLiteral("Filial")].Value(), grade[QStringLiteral("Cod_Reduz")].Value()})
                      .toInt()) {
            dialogos().avisa(QStringLiteral("Produto não cadastrado"));
            return false;
        } else if (!GravaRegistro(grade))
            return false;
    }
    Table& entrada = linhas(maoDeObra);
    // The entry cursor is read again only when it holds no edit, since a refresh is meant to pick
    // up the posted line, not to disturb one being typed.
    if (entrada.Active() && !pendente(entrada))
        entrada.Refresh();
    return true;
}

// Lines go first and the header last. A line without a product code is dropped instead of posted.
// The first failing post stops the routine, and whatever was posted before it stays posted.
bool MovFaturaSarviLogica::postaPendentes()
{
    TDMNotas& dm = DMNotas();
    for (Table* t : {&dm.TNotai, &dm.TNotaiMO}) {
        if (!pendente(*t))
            continue;
        if (t->FieldByName(QStringLiteral("Cod_Reduz")).AsInteger() == 0) {
            t->Cancel();
            continue;
        }
        if (!GravaRegistro(*t))
            return false;
    }
    if (pendente(dm.TNotas)) {
        if (!GravaRegistro(dm.TNotas))
            return false;
        // The client is part of the key: the document is known by the
        // posted one from now on.
        Table& n = dm.TNotas;
        chave = ChaveDocumento{int(n[QStringLiteral("Filial")].AsInteger()), int(n[QStringLiteral("Num_Nota")].AsInteger()),
                               int(n[QStringLiteral("Tipo_Nota")].AsInteger()), int(n[QStringLiteral("Cod_Clifor")].AsInteger()),
                               n[QStringLiteral("DT_ENTRADA")].AsDate()};
        // The key may have changed with the client, so the line cursors are tied again to the
        // header's new key.
        dm.ligaAoCabecalho();
    }
    return true;
}

// The stored pass reads and writes the database, not the cursors, so edits are posted before it
// and the cursors read again after it. A failed pass leaves `totais` empty, which makes btnOK
// stop.
bool MovFaturaSarviLogica::calculaTotais()
{
    if (!chave || !postaPendentes())
        return false;
    totais = CalculaTotaisNotaSimples(b_, *chave, {desconto, descontoNaMaoDeObra}, QDate::currentDate());
    TDMNotas& dm = DMNotas();
    // The header cursor spans the whole table: read again, it is put back
    // on this document's key, never left on a neighbour that shares its
    // number.
    if (dm.TNotas.Active()) {
        dm.TNotas.Refresh();
        dm.TNotas.FindKey({chave->filial, chave->numNota, chave->tipoNota, chave->codClifor, chave->dtEntrada});
        dm.ligaAoCabecalho();
    }
    // The pass rewrites the tax fields of the lines and deletes those with zero quantity; the
    // grids show this only after a refresh.
    for (Table* t : {&dm.TNotaIDisp, &dm.TNotaiMODisp})
        if (t->Active())
            t->Refresh();
    return totais.has_value();
}

namespace {

// Gathers the screen's values for both the generation and the check of the receivables, so the two
// work from the same input. Before any totals exist the labour total counts as zero.
EntradaDuplicatasSimples entradaDuplicatas(const MovFaturaSarviLogica& l)
{
    EntradaDuplicatasSimples e;
    e.dias = l.dias;
    e.transferencia = l.transferencia;
    e.totalMaoDeObra = l.totais ? l.totais->totalMaoDeObra : Moeda();
    e.desconto = l.desconto;
    e.descontoNaMaoDeObra = l.descontoNaMaoDeObra;
    return e;
}

} // namespace

bool MovFaturaSarviLogica::conferaDuplicatas()
{
    TDMNotas& dm = DMNotas();
    if (!chave || (pendente(dm.QDupli) && !GravaRegistro(dm.QDupli)))
        return false;
    return conferaSomaDuplicatasSimples(b_, *chave, entradaDuplicatas(*this));
}

void MovFaturaSarviLogica::geraDuplicatas()
{
    if (!chave || !postaPendentes())
        return;
    // A settled receivable turns OK off, and only the next FormShow turns it on again.
    if (GeraDuplicatasNotaSimples(b_, *chave, entradaDuplicatas(*this)) == ResultadoDuplicatasSimples::Baixada)
        okPermitido = false;
    TDMNotas& dm = DMNotas();
    // The receivables were written past this cursor, so it is reopened to show the new rows.
    if (dm.QDupli.Active()) {
        dm.QDupli.Close();
        dm.QDupli.Open();
    }
}

bool MovFaturaSarviLogica::btnOK()
{
    if (!chave || !okPermitido)
        return false;
    // The labour figures the print and the companion use come from this
    // document's lines as they stand now.
    if (!calculaTotais())
        return false;
    // `totais` and `chave` are read without a test because calculaTotais returns true only when
    // both are filled. The key is taken after that call, as posting may have changed it.
    EntradaGravacaoSimples e{*chave, observacoes, desconto, descontoNaMaoDeObra, totais->totalMaoDeObra, totais->icmsMaoDeObra,
                             contexto().FatModNf};
    // A failed save keeps the document on the screen, its message shown,
    // for the user to mend and press OK again.
    if (!GravaNotaSimples(b_, e))
        return false;
    if (Tag == 2)
        return true;
    // In inclusion the screen stays open: a new document is started at once and false tells the
    // window not to close.
    FormShow();
    return false;
}

// Drops the unposted edits, lines before the header, and then undoes by mode: a new document is
// cancelled as a whole, while an alteration gets its receivables' keys restored. Lines already
// posted in an alteration are not reverted here.
void MovFaturaSarviLogica::btnCancelar()
{
    TDMNotas& dm = DMNotas();
    for (Table* t : {&dm.TNotai, &dm.TNotaiMO, &dm.TNotas})
        if (pendente(*t))
            t->Cancel();
    if (!chave)
        return;
    if (Tag == 1)
        CancelaNotaSimples(b_, *chave);
    else
        dm.restauraChavesDuplicatas();
    chave.reset();
}

} // namespace krav
