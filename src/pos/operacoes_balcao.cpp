/*
 * Serves the store counter beside the till: it prints a credit authorisation, deletes sales,
 * documents on approval and receivables, and records the handover of the cash drawer. Both
 * document deletions run through one private routine, whose flag adds the receivables and the
 * exchange document; deleting a single receivable repeats the same order on a smaller scale. That
 * order matters: questions to the user come first, then the reads, the record locks and finally
 * the transaction, so a refusal leaves the rows untouched. The handover checks both users, then
 * numbers and posts its row inside one transaction. Failures in those transactions are caught,
 * shown to the user and returned as false.
 */
#include "pos/operacoes_balcao.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoicing/gravacao/travas_registros.h"
#include "print/motor_impressao.h"
#include "products/saldo_estoque.h"
#include "services/hash_senha.h"
#include "services/log_sistema.h"
#include "services/permissoes.h"
#include "services/senhas.h"
#include "services/usuarios.h"
#include "registries/nome_clifor.h"

#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace krav {

namespace {

// Values for the placeholders of OndeDocumentoNota, in the order that clause expects, so the two
// must change together. The type is a separate argument because a deletion also addresses the same
// document as type 2, its exchange document.
QVariantList chave(Banco& b, const DocumentoBalcao& d, int tipoNota)
{
    return {d.filial, d.numNota, tipoNota, d.codClifor, b.paraMotor(d.entrada, TipoCampo::Date)};
}

// Names a receivable for the record locks. Branch 1, system 0, client 25, number " 123/1 " and 5
// March 2024 give "1|0|25|123/1|2024-03-05". Trimming makes a padded and an unpadded number meet
// on the same lock, and both kinds of deletion must build the text here to exclude each other.
QString textoDuplicata(int filial, const QString& sistema, int cliente, const QString& duplicata, const QDate& data)
{
    return QStringList{QString::number(filial), sistema, QString::number(cliente), duplicata.trimmed(), data.toString(Qt::ISODate)}
        .join(QLatin1Char('|'));
}

/// The locks of one deletion, given back however it ends.
class TravasBalcao {
public:
    // Each object draws its own owner number, so releasing by owner gives back what this deletion
    // took and not the locks of another one.
    explicit TravasBalcao(Banco& b) : b_(b), dono_(novoDonoNotaSimples()) {}
    // Callers declare this object before the try block that holds the transaction, so the locks
    // are given back after the transaction has ended. The catch swallows a failed release because
    // an exception leaving a destructor would terminate the program.
    ~TravasBalcao()
    {
        try {
            b_.liberaTudo(dono_);
        } catch (...) {
        }
    }
    bool toma(const RegistrosTravados& r) { return travaRegistros(b_, r, dono_); }

private:
    Banco& b_;
    quint64 dono_;
};

} // namespace

void registraTabelasBalcao()
{
    // The definitions are made once per process, so every entry point can call this function
    // freely. If the callback throws, call_once leaves the flag unset and the next call tries
    // again.
    static std::once_flag feito;
    std::call_once(feito, [] {
        registraTabelasMovPed();
        defineSeAusente(tabelaCompacta(QStringLiteral("ExcVenda"),
                                       QStringLiteral("Codigo:I;Num_Nota:I;Data:D;Valor:C;Cliente:S60;Fone:S20;Motivo:S60"),
                                       QStringLiteral("Codigo")));
        // Data and Seq together identify a handover, which is what lets Seq start again at 1 each
        // day.
        defineSeAusente(tabelaCompacta(QStringLiteral("FechCaii"),
                                       QStringLiteral("Data:D;Seq:SI;Valor:F;Usu_Anterior:S6;Usu_Atual:S6;Cupom:I;Hora:T"),
                                       QStringLiteral("Data;Seq")));
    });
}

// ---- credit authorisation ------------------------------------------------------

DadosAutorizacaoCredito LeDadosAutorizacaoCredito(int cliente, const QString& autorizado)
{
    // Takes the row TFilial stands on without moving it, so the caller must already have the right
    // branch current.
    Table& f = DMFilial().TFilial;
    auto t = [&](const char* n) { return f[QString::fromLatin1(n)].AsString().trimmed(); };
    DadosAutorizacaoCredito d;
    d.nomeFilial = t("NOME");
    d.endereco = t("FIL_ENDERE");
    d.numero = int(f[QStringLiteral("FIL_NUMERO")].AsInteger());
    d.complemento = t("FIL_COMPLE");
    d.bairro = t("FIL_BAIRRO");
    d.cep = t("FIL_CEP");
    d.cidade = t("FIL_CIDADE");
    d.estado = t("FIL_ESTADO");
    d.cgc = t("CGC");
    d.inscEst = t("INSCEST");
    d.fone = t("FIL_FONE");
    d.cliente = cliente;
    d.nomeCliente = NomeClifor(bancoEmpresa(), contexto().FilialAtual, cliente).trimmed();
    d.autorizado = autorizado.trimmed();
    return d;
}

void EscreveAutorizacaoCredito(MotorImpressao& m, const DadosAutorizacaoCredito& d, const QDate& hoje)
{
    m.QtdColunasPagina = 40;
    m.LimpaPagina();
    int linha = 4;
    // Prints at the current row and then advances it, so linha is the next free row. The cut keeps
    // text inside column 40: starting at column 14 leaves room for 41 - 14 = 27 characters.
    auto escreve = [&](const QString& texto, int coluna = 1) { m.ImprimeTextoPosicao(linha++, coluna, texto.left(41 - coluna)); };
    // A name wider than the note starts at its first column.
    auto centrado = [&](const QString& texto) {
        // Ten characters give (40 - 10) / 2 + 1 = column 16 and end at column 25. For 45
        // characters the formula falls to -2, so max brings it back to column 1 and escreve cuts
        // the text to 40.
        escreve(texto, std::max(1, int(std::lround((40.0 - double(texto.size())) / 2.0)) + 1));
    };
    escreve(d.nomeFilial);
    // The complement follows a hyphen when there is one, as in "Rua A, 120-Sala 2"; without it the
    // line ends at the number.
    escreve(d.endereco + QStringLiteral(", ") + QString::number(d.numero) +
            (d.complemento.isEmpty() ? QString() : QStringLiteral("-") + d.complemento));
    if (!d.bairro.isEmpty())
        escreve(d.bairro);
    escreve((d.cep.isEmpty() ? QString() : d.cep + QLatin1Char('-')) + d.cidade + QLatin1Char('-') + d.estado);
    escreve(QStringLiteral("CNPJ:") + d.cgc);
    escreve(QStringLiteral("I.E.:") + d.inscEst);
    escreve(QStringLiteral("FONE:") + d.fone);
    ++linha;
    escreve(QString(40, QLatin1Char('-')));
    escreve(QStringLiteral("         AUTORIZACAO DE CREDITO         "));
    escreve(QString(40, QLatin1Char('-')));
    escreve(QStringLiteral("EMISSAO:") + hoje.toString(QStringLiteral("dd/MM/yyyy")));
    escreve(QStringLiteral("CLIENTE: ") + QString::number(d.cliente));
    escreve(d.nomeCliente);
    ++linha;
    // The opening words take 12 columns, so 28 characters of the name fill the row exactly.
    escreve(QStringLiteral("Autorizo a, ") + d.autorizado.left(28));
    escreve(QStringLiteral("efetuar compras em meu nome, e  me  res-"));
    // Continues the word hyphenated on the row before. The literal is longer than 40 characters
    // and escreve drops the trailing blanks.
    escreve(QStringLiteral("ponsabilizo pelo pagamento das mesmas.          "));
    // Leaves two blank rows as space for the client's signature; the same gap comes before the
    // authorised person's line.
    linha += 2;
    escreve(QString(40, QLatin1Char('_')));
    centrado(d.nomeCliente);
    linha += 2;
    escreve(QString(40, QLatin1Char('_')));
    centrado(d.autorizado);
    // linha is already one past the last printed row. With a district line the last name falls on
    // row 29 and the page is 38 rows long; without one it is 37.
    m.QtdLinhasPagina = linha - 1 + 9;
}

bool ImprimeAutorizacaoCredito(MotorImpressao& m, const DadosAutorizacaoCredito& d, const QDate& hoje)
{
    m.ModoImpressao = QLatin1Char('T');
    m.OrientacaoImpressao = QLatin1Char('R');
    m.DestinoImpressao = contexto().FatModNf == 51 ? QLatin1Char('T') : QLatin1Char('I');
    m.NumeroPagina = 1;
    // Nothing was opened when this fails, so the function leaves without the closing call below.
    if (!m.AbreSaidaImpressao())
        return false;
    // The first copy prints without a question. Refusing the second or failing to print a page
    // breaks out of the loop instead of returning, so the output is still closed.
    for (int via = 1; via <= 2; ++via) {
        if (via == 2 && dialogos().confirma(QString::fromUtf8("Imprimir 2ª Via?")) != Botao::Sim)
            break;
        // Composed again for each copy, since the routine clears the page before writing.
        EscreveAutorizacaoCredito(m, d, hoje);
        if (!m.ImprimePagina())
            break;
    }
    m.FechaSaidaImpressao();
    // Asks the engine whether it failed rather than counting copies, so declining the second copy
    // still counts as success.
    return !m.falhou();
}

// ---- reason dialog --------------------------------------------------------------

EstadoMotivoExclusao& motivoExclusaoVenda()
{
    // One state shared by the whole program. A reason stays here after its dialog closes, until
    // the next accepted dialog of the same mode replaces it.
    static EstadoMotivoExclusao e;
    return e;
}

bool MostraMotivoExclusaoVenda(int modo)
{
    EstadoMotivoExclusao& e = motivoExclusaoVenda();
    // The mode is stored before the dialog opens and so changes even on a cancel, while the reason
    // texts change only when the dialog is accepted.
    e.modo = modo;
    DialogoValores d(QStringLiteral("TfoMotivoExclusaoVenda"), QString::fromUtf8("Motivo da Exclusão da Venda"),
                     {campos::campo("Edit1", "Motivo", 60), campos::botao("btCancelar", "Cancelar", true)});
    if (!d.mostra())
        return false;
    (modo == 1 ? e.condicional : e.vendaIncompleta) = d.valor(QStringLiteral("Edit1")).left(60);
    return true;
}

// ---- deletions ------------------------------------------------------------------

bool ExcluiRetornoCondicional(int fatModNf)
{
    for (int n : {51, 112, 142, 148, 167, 177, 201})
        if (n == fatModNf)
            return true;
    return false;
}

bool ConfereSituacaoCondicional(const QString& situacao)
{
    // Case and surrounding blanks do not count: " d " is compared as "D".
    const QString s = situacao.trimmed().toUpper();
    if (s.isEmpty() || s == QLatin1String("D") || s == QLatin1String("V"))
        return true;
    dialogos().informa(QString::fromUtf8("Situação inválida!"));
    return false;
}

bool GravaItemCondicional(const DocumentoBalcao& doc, const ItemCondicional& item)
{
    Banco& b = bancoEmpresa();
    b.garanteTabela(QStringLiteral("Notai"));
    // The bound values follow the placeholders: the three new columns, the five of the document
    // key, then the item number. The situation is reduced to one capital letter, so " v " is
    // stored as "V" and a blank as an empty text.
    const QSqlQuery q = b.executa(QStringLiteral("UPDATE Notai SET COD_VENDA = ?, PRECO_UNIT = ?, PRECO_VENDA = ?") +
                                               OndeDocumentoNota + QStringLiteral(" AND Num_Item = ?"),
                                           QVariantList{item.situacao.trimmed().toUpper().left(1), item.bruto, item.liquido} +
                                               chave(b, doc, doc.tipoNota) + QVariantList{item.numItem});
    return q.numRowsAffected() > 0;
}

// Installs the program's own password check and reason dialog; a caller may replace either one.
// marco stays empty, which is why each use of it is tested first. The dialog's default returns
// nullopt for a cancel, keeping it apart from an accepted but empty text.
ExclusoesBalcao::ExclusoesBalcao()
    : autorizaSenha([](int codigo) { return AutorizaSenhaFuncao(codigo); }),
      pedeMotivo([](int modo) -> std::optional<QString> {
          if (!MostraMotivoExclusaoVenda(modo))
              return std::nullopt;
          return modo == 1 ? motivoExclusaoVenda().condicional : motivoExclusaoVenda().vendaIncompleta;
      })
{
}

// Turns both a cancel and a blank reason into nullopt, so callers have a single test for giving
// up. Only the blank one shows a message, and the question is not asked again. The cut to 60 is
// repeated here because a replaced pedeMotivo may return more than ExcVenda.Motivo holds.
std::optional<QString> ExclusoesBalcao::motivo(int modo)
{
    const std::optional<QString> m = pedeMotivo(modo);
    if (!m)
        return std::nullopt;
    if (m->trimmed().isEmpty()) {
        dialogos().informa(QString::fromUtf8("É necessário informar o motivo da exclusão!"));
        return std::nullopt;
    }
    return m->trimmed().left(60);
}

bool ExclusoesBalcao::ExcluirNota(const DocumentoBalcao& doc)
{
    if (dialogos().confirma(QString::fromUtf8("Confirma exclusão desta nota ?")) != Botao::Sim)
        return false;
    // Mode 2 selects the incomplete-sale reason text; false leaves receivables and any exchange
    // document out of the deletion.
    return exclui(doc, 2, false);
}

// Mode 1 selects the reason text of documents on approval; true brings in their receivables and
// the exchange document.
bool ExclusoesBalcao::ExcluirCondicional(const DocumentoBalcao& doc) { return exclui(doc, 1, true); }

// Deletes one document with its items and leaves a row in ExcVenda. The keys and values needed
// later are collected first, because the rows that hold them are gone by the time they are used.
// Returns true only after the commit.
bool ExclusoesBalcao::exclui(const DocumentoBalcao& doc, int modo, bool condicional)
{
    Contexto& ctx = contexto();
    // Filled in before autorizaSenha runs, so that a password check reading the context finds this
    // document, for example "Cliente: 25 Nota: 310". Clearing the next two fields removes what an
    // earlier operation left there.
    ctx.RegistroLogSenha = QStringLiteral("Cliente: %1 %2: %3")
                               .arg(doc.codClifor)
                               .arg(condicional ? QStringLiteral("Documento") : QStringLiteral("Nota"))
                               .arg(doc.numNota);
    ctx.TabelaLogSenha.clear();
    ctx.OperacaoLogSenha.clear();
    if (!autorizaSenha(143))
        return false;
    const std::optional<QString> texto = motivo(modo);
    if (!texto)
        return false;

    Banco& b = bancoEmpresa();
    // The tables have to be declared before garanteTabela is asked for them by name.
    registraTabelasBalcao();
    for (const char* t : {"Notas", "Notai", "NOTAS3", "NOTAI3", "Duplicat", "Baixadpl", "Clifor", "ExcVenda"})
        b.garanteTabela(QString::fromLatin1(t));
    const QVariantList k = chave(b, doc, doc.tipoNota);
    const QVariant data = b.paraMotor(doc.entrada, TipoCampo::Date);
    // Serves two purposes: an invalid result means the document does not exist and ends the
    // deletion without a message, and the amount is kept for the ExcVenda row, written before the
    // header is deleted.
    const QVariant valor = b.escalar(QStringLiteral("SELECT Vlr_Nota FROM Notas") + OndeDocumentoNota, k);
    if (!valor.isValid())
        return false;

    // What goes, read before the locks.
    std::vector<ChaveSaldo> saldos;
    // Collects the balance keys (month, product, size, deposit) while the items still exist, since
    // nothing else here holds them. An item without a month takes the document's: an entry date of
    // 5 March 2024 gives "202403".
    auto leSaldos = [&](const QVariantList& documento) {
        ConsultaLinhas(b, QStringLiteral("SELECT Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi FROM Notai") + OndeDocumentoNota,
                       documento, [&](const LinhaConsulta& l) {
                           const QString anoMes = l.texto(0).trimmed();
                           saldos.push_back({anoMes.isEmpty() ? doc.entrada.toString(QStringLiteral("yyyyMM")) : anoMes,
                                             int(l.inteiro(1)), l.texto(2), int(l.inteiro(3))});
                       });
    };
    leSaldos(k);
    // Stays empty for an incomplete sale, so the later loops over it lock and delete no
    // receivable. The numbers are kept exactly as read, because the DELETE statements bind them
    // again; only the lock text trims them.
    QStringList duplicatas;
    if (condicional)
        ConsultaLinhas(b,
                       QStringLiteral("SELECT DUPLICATA FROM Duplicat WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? AND "
                                      "DATA_ENT = ? AND Nota = ?"),
                       {doc.filial, doc.codClifor, data, doc.numNota}, [&](const LinhaConsulta& l) { duplicatas << l.texto(0); });
    const ChaveDocumento cd{doc.filial, doc.numNota, doc.tipoNota, doc.codClifor, doc.entrada};
    const ChaveDocumento troca{doc.filial, doc.numNota, 2, doc.codClifor, doc.entrada};
    // A document that is itself type 2 has no separate exchange document. Without that test its
    // own row would be found here, and it would be locked and its items collected twice.
    const bool temTroca = condicional && doc.tipoNota != 2 &&
                          b.escalar(QStringLiteral("SELECT 1 FROM Notas") + OndeDocumentoNota, chave(b, doc, 2)).isValid();
    // The exchange document's items leave the balances too: they are
    // rebuilt once every row is gone, so none is left counting them.
    if (temTroca)
        leSaldos(chave(b, doc, 2));
    // The header's lock stands for the whole document: the items get no locks of their own. The
    // exchange document and each receivable add one entry to the same request.
    RegistrosTravados registros{{QStringLiteral("Notas"), textoCabecalhoNota(cd)}};
    if (temTroca)
        registros.append({QStringLiteral("Notas"), textoCabecalhoNota(troca)});
    for (const QString& d : duplicatas)
        registros.append({QStringLiteral("Duplicat"), textoDuplicata(doc.filial, QStringLiteral("0"), doc.codClifor, d, doc.entrada)});
    TravasBalcao travas(b);
    // When the locks are refused the deletion ends before any write, and travas still runs its
    // release on the way out.
    if (!travas.toma(registros))
        return false;

    try {
        Transacao tr(b);
        // The receivables of a document on approval, each after its settlements.
        for (const QString& d : duplicatas) {
            b.executaPreparada(QStringLiteral("DELETE FROM Baixadpl WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? AND "
                                              "DUPLICATA = ? AND DATA_ENT = ?"),
                               {doc.filial, doc.codClifor, d, data});
            b.executaPreparada(QStringLiteral("DELETE FROM Duplicat WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? AND "
                                              "DUPLICATA = ? AND DATA_ENT = ?"),
                               {doc.filial, doc.codClifor, d, data});
        }
        // The marks fall between groups of writes. An exception thrown from one lands in the catch
        // below before anything is confirmed.
        if (marco)
            marco("duplicatas");
        // Card forecasts belong to installation 51 and are touched only where the table exists; it
        // is tested for, not created. The store number is appended to the key because this
        // statement has a sixth placeholder.
        if (!condicional && ctx.FatModNf == 51 && b.existeTabela(QStringLiteral("PrevCartaoCredito")))
            b.executaPreparada(QStringLiteral("DELETE FROM PrevCartaoCredito WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                                              "Cod_Clifor = ? AND Dt_Entrada = ? AND Loja = ?"),
                               k + QVariantList{ctx.LojaAtual});
        for (const char* t : {"NOTAI3", "Notai"})
            b.executaPreparada(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)) + OndeDocumentoNota, k);
        if (marco)
            marco("itens");
        // The deleted sale's record, numbered under the table's lock.
        dialeto::travaNumeracao(b, QStringLiteral("ExcVenda"));
        // An empty table yields no maximum, which converts to 0 and gives code 1; a maximum of 57
        // gives 58. The read must stay after the lock above, or another station could reach the
        // same number.
        const int codigo = b.escalar(QStringLiteral("SELECT MAX(Codigo) FROM ExcVenda")).toInt() + 1;
        // Both remain empty when the client is not found, and the deletion is recorded all the
        // same.
        QString nome, fone;
        ConsultaLinhas(b, QStringLiteral("SELECT Nome, Telefone1 FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                       {doc.filial, doc.codClifor}, [&](const LinhaConsulta& l) {
                           nome = l.texto(0).trimmed();
                           fone = l.texto(1).trimmed();
                       });
        // Name and phone are cut to the widths declared for ExcVenda, 60 and 20; the reason was
        // already cut by motivo.
        b.executaPreparada(QStringLiteral("INSERT INTO ExcVenda (Codigo, Num_Nota, Data, Valor, Cliente, Fone, Motivo) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {codigo, doc.numNota, data, valor.toDouble(), nome.left(60), fone.left(20), *texto});
        if (marco)
            marco("excvenda");
        for (const char* t : {"NOTAS3", "Notas"})
            b.executaPreparada(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)) + OndeDocumentoNota, k);
        // The exchange document of the same sale, without stock.
        if (temTroca)
            for (const char* t : {"NOTAI3", "Notai", "NOTAS3", "Notas"})
                b.executaPreparada(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)) + OndeDocumentoNota, chave(b, doc, 2));
        if (marco)
            marco("cabecalho");
        // The balances, once per key, from the items that are left.
        if (!saldos.empty())
            AtualizaSaldosEstoque(tr, saldos);
        if (marco)
            marco("estoque");
        // The writes above take effect together here. An exception in any earlier step skips this
        // line and leads to the message that nothing was deleted.
        tr.confirma();
    } catch (const std::exception& e) {
        dialogos().erro(QString::fromUtf8("Nada foi excluído.\r") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Deletes one receivable and its settlements without touching the sale's document. The system
// comes from the argument, whereas the deletion of a document on approval fixes it at 0.
bool ExclusoesBalcao::ExcluirDuplicata(const DuplicataBalcao& dup)
{
    if (dialogos().confirma(QString::fromUtf8("Confirma exclusão desta duplicata ?")) != Botao::Sim)
        return false;
    Contexto& ctx = contexto();
    ctx.RegistroLogSenha = QStringLiteral("Cliente: %1 Duplicata: %2").arg(dup.codClifor).arg(dup.duplicata.trimmed());
    ctx.TabelaLogSenha.clear();
    ctx.OperacaoLogSenha.clear();
    if (!autorizaSenha(143))
        return false;
    // Shares mode 2, and so the stored text, with the deletion of incomplete sales.
    const std::optional<QString> texto = motivo(2);
    if (!texto)
        return false;
    Banco& b = bancoEmpresa();
    for (const char* t : {"Duplicat", "Baixadpl"})
        b.garanteTabela(QString::fromLatin1(t));
    // The number is bound as the caller gave it, while the lock text below trims it.
    const QVariantList k{dup.filial, dup.sistema, dup.codClifor, dup.duplicata, b.paraMotor(dup.dataEnt, TipoCampo::Date)};
    // Both tables carry the same key columns, so one clause and one list of values serve the
    // existence test and the two deletes.
    const QString onde = QStringLiteral(" WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND DUPLICATA = ? AND DATA_ENT = ?");
    if (!b.escalar(QStringLiteral("SELECT 1 FROM Duplicat") + onde, k).isValid())
        return false;
    TravasBalcao travas(b);
    if (!travas.toma({{QStringLiteral("Duplicat"),
                       textoDuplicata(dup.filial, dup.sistema, dup.codClifor, dup.duplicata, dup.dataEnt)}}))
        return false;
    try {
        Transacao tr(b);
        // Settlements go before the receivable they belong to, as in the document deletion.
        b.executaPreparada(QStringLiteral("DELETE FROM Baixadpl") + onde, k);
        b.executaPreparada(QStringLiteral("DELETE FROM Duplicat") + onde, k);
        if (marco)
            marco("duplicata");
        // The reason has no place in the receivables: the audit log keeps
        // it with the receivable's key.
        GravaLogSistema(dup.filial, QStringLiteral("TfoExcluiVendaIncompleta"), QStringLiteral("X"), ctx.UsuarioAtual,
                        QStringLiteral("Duplicat"),
                        QStringLiteral("Cliente: %1 Duplicata: %2 Emissao: %3 Motivo: %4")
                            .arg(dup.codClifor)
                            .arg(dup.duplicata.trimmed(), dup.dataEnt.toString(QStringLiteral("dd/MM/yyyy")), *texto));
        // Confirmed after the audit entry, so if writing that entry throws, the deletes are not
        // confirmed.
        tr.confirma();
    } catch (const std::exception& e) {
        dialogos().erro(QString::fromUtf8("Nada foi excluído.\r") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// ---- till handover ---------------------------------------------------------------

int ProximaSequenciaCaixa(Banco& b, const QDate& hoje)
{
    registraTabelasBalcao();
    b.garanteTabela(QStringLiteral("FechCaii"));
    // Holds when the table is empty, since the callback then never runs. If the newest row is
    // today's with Seq 3 the result is 4; if it is yesterday's with Seq 7 the result is 1.
    int seq = 1;
    ConsultaLinhas(b, QStringLiteral("SELECT Data, Seq FROM FechCaii ORDER BY Data DESC, Seq DESC LIMIT 1"), {},
                   [&](const LinhaConsulta& l) {
                       if (l.data(0) == hoje)
                           seq = int(l.inteiro(1)) + 1;
                   });
    return seq;
}

void AbreLinhaTransferencia(Table& t, const QDate& hoje)
{
    registraTabelasBalcao();
    bancoEmpresa().garanteTabela(QStringLiteral("FechCaii"));
    t.Close();
    t.SetTableName(QStringLiteral("FechCaii"));
    // The range is set before opening, so the table shows just the rows of this day.
    t.SetRange({hoje}, {hoje});
    t.Open();
    t.Append();
    t[QStringLiteral("Data")].SetValue(hoje);
    // Provisional, for display: ConfirmaTransferenciaCaixa replaces it with a number read under
    // the lock.
    t[QStringLiteral("Seq")].SetValue(ProximaSequenciaCaixa(bancoEmpresa(), hoje));
    t[QStringLiteral("Valor")].SetValue(0.0);
}

bool ConfirmaTransferenciaCaixa(const TransferenciaCaixa& t, const QDate& hoje, const QTime& hora,
                                const std::function<void(const char*)>& marco, Table* linha)
{
    if (t.valor == Moeda()) {
        dialogos().informa(QString::fromUtf8("O valor não pode ser zero!"));
        return false;
    }
    const QString sai = t.usuarioSai.trimmed(), entra = t.usuarioEntra.trimmed();
    // Codes are compared trimmed and without regard to case, so "ana" and "ANA " count as the same
    // user.
    if (sai.compare(entra, Qt::CaseInsensitive) == 0) {
        dialogos().informa(QString::fromUtf8("Os usuários não podem ser iguais!"));
        return false;
    }
    defineTabelasUsuarios();
    // Users are looked up in the rights database, while the handover row and the last note number
    // belong to the company database used further down.
    Banco& usuarios = bancoDosDireitos();
    usuarios.garanteTabela(QStringLiteral("Usuarios"));
    // Checks one user and tells an unknown code from a wrong password by separate messages, which
    // the caller supplies for the leaving or the entering user.
    auto confere = [&](const QString& codigo, const QString& senha, const char* naoCadastrado, const char* invalida) {
        const QVariant guardada = usuarios.escalar(QStringLiteral("SELECT Senha FROM Usuarios WHERE Codigo = ?"), {codigo});
        if (!guardada.isValid()) {
            dialogos().informa(QString::fromUtf8(naoCadastrado));
            return false;
        }
        if (!ConfereSenha(guardada.toString(), senha, FormaSenha::Usuario)) {
            dialogos().informa(QString::fromUtf8(invalida));
            return false;
        }
        return true;
    };
    // The entering user is checked only once the leaving user has passed, so at most one message
    // appears per attempt.
    if (!confere(sai, t.senhaSai, "Usuário Sai não cadastrado!", "Senha do Usuário Sai é inválida!") ||
        !confere(entra, t.senhaEntra, "Usuário Entra não cadastrado!", "Senha do Usuário Entra é inválida!"))
        return false;
    if (dialogos().confirma(QString::fromUtf8("Confirma a Transferência?")) != Botao::Sim)
        return false;
    Banco& b = bancoEmpresa();
    registraTabelasBalcao();
    b.garanteTabela(QStringLiteral("FechCaii"));
    try {
        // Used when the caller brings no row of its own. It is declared outside the if because
        // linha points to it until the row is posted.
        Table propria;
        if (!linha) {
            AbreLinhaTransferencia(propria, hoje);
            linha = &propria;
        }
        Transacao tr(b);
        // The lock must come before the number is read again. If the screen opened with Seq 3 and
        // another station has since posted its own 3, the read below returns 4.
        dialeto::travaNumeracao(b, QStringLiteral("FechCaii"));
        const int seq = ProximaSequenciaCaixa(b, hoje);
        if (marco)
            marco("sequencia");
        // Keeps the branch's last note number as it stands at the handover; a branch that is not
        // found gives 0.
        const int cupom =
            b.escalar(QStringLiteral("SELECT UltimaNota FROM Filial WHERE Filial = ?"), {contexto().FilialAtual}).toInt();
        Table& r = *linha;
        // Date, number and amount are set again because the row was appended with provisional
        // ones.
        r[QStringLiteral("Data")].SetValue(hoje);
        r[QStringLiteral("Seq")].SetValue(seq);
        r[QStringLiteral("Valor")].SetValue(t.valor.paraDouble());
        // User codes are cut to the six characters declared for these columns.
        r[QStringLiteral("Usu_Anterior")].SetValue(sai.left(6));
        r[QStringLiteral("Usu_Atual")].SetValue(entra.left(6));
        r[QStringLiteral("Cupom")].SetValue(cupom);
        r[QStringLiteral("Hora")].SetValue(hora);
        // Posted before the commit, so the row and the number it uses become permanent together.
        r.Post();
        tr.confirma();
    } catch (const std::exception& e) {
        dialogos().erro(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

} // namespace krav
