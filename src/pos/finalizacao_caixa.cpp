/*
 * Writes the labour companion of a till sale, copies a client to the other stores and answers
 * which dialogs the finish shows. TravaMaoDeObraCaixa and EscreveMaoDeObraCaixa work on the same
 * key, built from the same sale: the first takes the locks, the second writes and opens no
 * transaction of its own. The dialog rules depend only on their arguments and touch no data.
 */
#include "pos/finalizacao_caixa.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/gravacao/travas_registros.h"
#include "services/copia.h"
#include "services/diretorios_lojas.h"

#include <QSqlQuery>
#include <algorithm>
#include <stdexcept>

namespace krav {

namespace {

bool em(std::initializer_list<int> lista, int v) { return std::find(lista.begin(), lista.end(), v) != lista.end(); }

} // namespace

// The state is compared trimmed and in upper case, and any other state, an empty one included,
// takes the second pair of codes. Thus 2002-12-31 gives 513 or 613, and 2003-01-01 gives 5124 or
// 6124.
int NaturezaMaoDeObraCaixa(const QDate& entrada, const QString& estadoCliente)
{
    const bool ate2002 = entrada <= QDate(2002, 12, 31);
    if (estadoCliente.trimmed().toUpper() == QLatin1String("RS"))
        return entrada.year() > 2002 ? 5124 : 513;
    return ate2002 ? 613 : 6124;
}

namespace {

// Type 2 keeps the companion apart from the sale, whose number it shares. The fields must stay
// equal to `chave` in EscreveMaoDeObraCaixa, or the lock would cover another record than the one
// written.
ChaveDocumento chaveMaoDeObra(const EntradaMaoDeObraCaixa& e) { return {e.filial, e.numNota, 2, e.codClifor, e.entrada}; }

} // namespace

bool TravaMaoDeObraCaixa(Banco& b, const EntradaMaoDeObraCaixa& e, quint64 dono)
{
    const ChaveDocumento c = chaveMaoDeObra(e);
    // Both locks are asked for in one call; the item is always number 1, so these two cover the
    // whole companion.
    if (travaRegistros(b, {{QStringLiteral("Notas"), textoCabecalhoNota(c)}, {QStringLiteral("Notai"), c.textoItem(1)}}, dono))
        return true;
    dialogos().avisa(QString::fromUtf16(MaoDeObraCaixaNaoGravada));
    return false;
}

bool EscreveMaoDeObraCaixa(Banco& b, const EntradaMaoDeObraCaixa& e, const std::function<void(const char*)>& marco)
{
    registraTabelasMovPed();
    for (const char* t : {"Notas", "Notai", "HISTEST", "Clifor", "Filial"})
        b.garanteTabela(QString::fromLatin1(t));
    const QVariantList chave{e.filial, e.numNota, 2, e.codClifor, e.entrada};
    const QString onde =
        QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");

    // Read once, for both the nature and the ESTADO column. A client that is not found gives an
    // empty state and so the code for outside "RS".
    const QString estado =
        b.escalar(QStringLiteral("SELECT ESTADO FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"), {e.filial, e.codClifor}).toString();
    const int natureza = NaturezaMaoDeObraCaixa(e.entrada, estado);
    double percIssqn = 0;
    int estHist = 0;
    {
        // Without a branch row the rate and the history stay at zero.
        QSqlQuery q = b.executa(QStringLiteral("SELECT PERC_ISSQN, Est_Hist FROM Filial WHERE Filial = ?"), {e.filial});
        if (q.next())
            percIssqn = q.value(0).toDouble(), estHist = q.value(1).toInt();
    }
    // The till's own code replaces the branch's; text that is not a number becomes 0.
    if (!e.historicoCaixa.trimmed().isEmpty())
        estHist = e.historicoCaixa.trimmed().toInt();
    // Stays invalid when the history has no row. The item then gets Parametro 0, and the function
    // answers false at the end.
    const QVariant parametro = b.escalar(QStringLiteral("SELECT Param_Hist FROM HISTEST WHERE Est_Hist = ?"), {estHist});
    const double total = e.linha.total.paraDouble();

    // The insert brings only the key and the update below fills the rest, so writing the same
    // companion again renews the row instead of hitting a duplicate.
    if (!b.escalar(QStringLiteral("SELECT 1 FROM Notas") + onde, chave).isValid())
        b.executa(QStringLiteral("INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA) VALUES (?, ?, ?, ?, ?)"), chave);
    // Labour bears no ICMS or IPI here: the whole total goes to BO_ICMS and BO_IPI, and the other
    // bases and the taxes are set to zero.
    b.executa(QStringLiteral("UPDATE Notas SET DT_EMISSAO = ?, SISTEMA = 'F', VLR_NOTA = ?, BT_ICMS = 0, BI_ICMS = 0, "
                             "BO_ICMS = ?, VLR_ICMS = 0, BT_IPI = 0, BI_IPI = 0, BO_IPI = ?, VLR_IPI = 0, PERC_ICMS = 0, "
                             "Nat_Oper = ?, PERC_ISSQN = ?, Est_Hist = ?, ESTADO = ?") +
                  onde,
              QVariantList{e.entrada, total, total, total, natureza, percIssqn, estHist, estado} + chave);
    if (marco)
        marco("mao-de-obra:cabecalho");
    const QString ondeItem = onde + QStringLiteral(" AND Num_Item = 1");
    if (!b.escalar(QStringLiteral("SELECT 1 FROM Notai") + ondeItem, chave).isValid())
        b.executa(QStringLiteral("INSERT INTO Notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item) "
                                 "VALUES (?, ?, ?, ?, ?, 1)"),
                  chave);
    // Quantity 1 at a unit price equal to the total keeps the item in step with the header; the
    // description is cut to 60 characters.
    b.executa(QStringLiteral("UPDATE Notai SET ANO_MES = ?, Parametro = ?, Cod_Reduz = ?, DESCR_PROD = ?, Cod_Deposi = 1, "
                             "TAMANHO = '', QUANTIDADE = 1, PRECO_UNIT = ?, BT_ICMS = 0, BI_ICMS = 0, BO_ICMS = ?, "
                             "BT_IPI = 0, BI_IPI = 0, BO_IPI = ?, VLR_IPI = 0, VLR_ICMS = 0, Ord_Compra = NULL, "
                             "It_OrdComp = NULL, COD_CCUSTO = '0100000000', VLR_CREIPI = 0, VLR_DESCIT = 0, "
                             "CalcIcmIpi = 'N', SIT_TRIBUT = '  '") +
                  ondeItem,
              QVariantList{e.anoMes, parametro.isValid() ? parametro.toInt() : 0, e.linha.codProduto, e.linha.descricao.left(60),
                           total, total, total} +
                  chave);
    if (marco)
        marco("mao-de-obra:item");
    // False does not mean unwritten: header and item are already in the caller's transaction.
    return parametro.isValid();
}

QList<int> CopiaClienteLojas(Banco& b, int filial, int cliente, int lojaAtual, int fatModNf)
{
    b.garanteTabela(QStringLiteral("Clifor"));
    CopiaParaEmpresas copia(b, {LinhasDeTabela::comChave(b, QStringLiteral("Clifor"),
                                                        {QStringLiteral("Filial"), QStringLiteral("Cod_Clifor")}, {filial, cliente})});
    QList<int> feitas;
    for (int loja = 0; loja <= 7; ++loja) {
        // The current store is the source, so it is passed over. With current store 2 and
        // databases for 0 to 3, stores 0, 1 and 3 are tried; if 1 fails, the result is 0 and 3.
        if (loja == lojaAtual)
            continue;
        // A store the installation does not have is no failure.
        const QString diretorio = DiretorioDaLoja(loja, fatModNf);
        if (!existeBancoDoDiretorio(diretorio))
            continue;
        // Caught inside the loop, so one store's failure does not end the copy; a store enters the
        // list only after grava returns.
        try {
            copia.grava(diretorio);
            feitas << loja;
        } catch (const std::exception& x) {
            dialogos().erro(QStringLiteral("Cliente não copiado para a loja %1: %2").arg(loja).arg(QString::fromUtf8(x.what())));
        }
    }
    return feitas;
}

bool MostraTransporteCaixa(int fatModNf, bool cupom, int tipoNumeracaoNota)
{
    // Tested first, so numbering types from 6 up suppress the dialog even for installation 50.
    if (tipoNumeracaoNota >= 6)
        return false;
    if (fatModNf == 50)
        return true;
    return !cupom && !em({89, 51, 132, 148, 40, 177, 179, 193, 277}, fatModNf);
}

bool MostraVariacaoCaixa(int fatModNf) { return fatModNf == 132 || fatModNf == 277; }

bool MostraMaoDeObraCaixa(int fatModNf, bool filialMaoObra, int tipoNumeracaoNota, int natureza)
{
    if (tipoNumeracaoNota >= 6 || !filialMaoObra)
        return false;
    // These three installations ask only under natures 594 and 5902; the others ask whenever the
    // branch flag is set.
    if (em({53, 135, 203}, fatModNf))
        return natureza == 594 || natureza == 5902;
    return true;
}

} // namespace krav
