/*
 * Turns an order into fixed-width text lines and saves them where the user chooses.
 * ExportaPedidoTexto checks that the header exists, asks for the path, has LinhasPedidoTexto build
 * the lines and hands them to GravaLinhasPedidoTexto. LinhasPedidoTexto reads the header and the
 * items with one joined query each, then passes each item through ValoresItemPedidoTexto for the
 * figures shown. The installation number selects the file prefix, the product description, the
 * extra text and the way totals are worked out.
 */
#include "orders/exportacao_texto_pedido.h"

#include "data/consulta_linhas.h"

#include "core/arredondamento.h"
#include "core/caminhos.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "print/saida_impressao.h"
#include "services/auxiliares.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QSqlQuery>
#include <cmath>

namespace krav {

namespace {

const QString kTraco(80, QLatin1Char('-'));

bool ehCasaPedidoComObs(int inst) { return inst == 73 || inst == 83 || inst == 221 || inst == 304; }
bool ehCasaNomeProduto(int inst) { return inst == 95 || inst == 131; }

// Takes the binary tail off a product before it is rounded to two decimals; std::round sends
// halves away from zero, so 2.34565 as stored may go either way but 2.34567 gives 2.3457.
double arred4(double v) { return std::round(v * 10000.0) / 10000.0; }

QString num2(double v) { return Format(QStringLiteral("%10.2n"), {v}); }

QString texto(const QSqlQuery& q, int i) { return q.value(i).toString().trimmed(); }

// One row of `sql`, its columns in order; nothing when there is none.
std::optional<QSqlQuery> umaLinha(Banco& b, const QString& sql, const QVariantList& valores)
{
    // The query is handed back already standing on its first row, so the caller reads value()
    // without calling next().
    QSqlQuery q = b.executa(sql, valores);
    if (!q.next())
        return std::nullopt;
    return q;
}

QString endereco(const QString& rotulo, const QStringList& c, int i)
{
    // Reads six consecutive entries from c[i]: street, number, complement, district, city and
    // state, so c must reach i + 5. Empty complement and district drop out with their separators:
    // "ENTREGA: Rua A, 10 - Centro - Santos / SP".
    QString s = rotulo + c[i] + QStringLiteral(", ") + c[i + 1];
    if (!c[i + 2].isEmpty())
        s += QLatin1Char(' ') + c[i + 2];
    if (!c[i + 3].isEmpty())
        s += QStringLiteral(" - ") + c[i + 3];
    return s + QStringLiteral(" - ") + c[i + 4] + QStringLiteral(" / ") + c[i + 5];
}

} // namespace

QString NomeArquivoPedidoTexto(bool compra, const QString& tipo, int numero, int instalacao)
{
    const bool orcamento = tipo.trimmed() == QLatin1String("ORC");
    // Sale 123 of type ORC gives OR000123.TXT and any other sale PD000123.TXT; a purchase gives
    // CP000123.TXT, or OR000123.TXT when it is an ORC on 95 or 131.
    QString prefixo = QStringLiteral("PD");
    if (!compra)
        prefixo = orcamento ? QStringLiteral("OR") : QStringLiteral("PD");
    else
        prefixo = orcamento && ehCasaNomeProduto(instalacao) ? QStringLiteral("OR") : QStringLiteral("CP");
    return prefixo + Format(QStringLiteral("%6.6d"), {numero}) + QStringLiteral(".TXT");
}

ValoresItemTexto ValoresItemPedidoTexto(int instalacao, const ItemPedidoTexto& it)
{
    // Only a percentage discount counts here; with another discount type the total is shown
    // without it.
    const double d = it.tipoDesconto.trimmed() == QLatin1String("P") ? it.desconto : 0.0;
    const double p = it.preco, q = it.quantidade, n = it.pecas;
    // These installations ignore the discount altogether: the product is rounded to four decimals
    // and then to two.
    if (ehCasaPedidoComObs(instalacao))
        return {q, p, ArredondaAbnt(2, arred4(p * q))};
    if (it.unidProduto.trimmed() == QLatin1String("M3")) {
        if (it.unidPreco.trimmed() == QLatin1String("M3")) {
            // Product and price both in M3: the total comes from the volume but the line shows
            // pieces. Quantity 2 at 300.00 with 40 pieces gives 600.00, shown as 40 at 15.00; a
            // 10% discount makes the total 540.00 and leaves the unit price at 15.00.
            const double v = p * q;
            // No pieces: the unit price cannot be shown per piece.
            return {n, n != 0 ? v / n : 0.0, v - ArredondaAbnt(2, v * d / 100.0)};
        }
        // Product in M3 with a price in another unit: the price is per piece and the volume is not
        // used. 40 pieces at 12.50 give 500.00, and 5% off leaves 475.00. The total is not rounded
        // here; the caller rounds it when adding.
        const double v = arred4(p * n);
        return {n, p, v - v * d / 100.0};
    }
    const double v = p * q;
    // Only the discount is rounded, not the gross value: 3 at 10.00 less 10% is 30.00 - 3.00 =
    // 27.00.
    return {q, p, v - ArredondaAbnt(2, v * d / 100.0)};
}

std::optional<QStringList> LinhasPedidoTexto(Banco& b, const ChavePedido& k, int inst, const QString& nomeFilial,
                                             QStringList* avisos)
{
    // The header with its branch, client, seller and carrier in one read.
    struct Cabecalho {
        QString tipo, memo;
        QDate emissao;
        QList<qint64> prazos;
        // Whether the joined branch and client rows were found, which empty columns alone could
        // not tell.
        bool filial = false, cliente = false;
        QStringList f, c; // the branch's and client's columns, trimmed
        QString vendedor, transportador;
    };
    std::optional<Cabecalho> cab;
    // The LEFT JOINs keep the order even when its branch, client, seller or carrier is not
    // registered, so an empty result means only that the order itself does not exist.
    ConsultaLinhas(
        b,
        QStringLiteral("SELECT P.Tipo, P.DT_EMISSAO, P.ObservMemo, P.PRZ_VENC1, P.PRZ_VENC2, P.PRZ_VENC3, P.PRZ_VENC4, "
                       "P.PRZ_VENC5, P.PRZ_VENC6, P.PRZ_VENC7, P.PRZ_VENC8, P.PRZ_VENC9, P.PRZ_VEN10, F.Filial, "
                       "F.FIL_ENDERE, F.FIL_NUMERO, F.FIL_CIDADE, F.FIL_FONE, C.Cod_Clifor, C.NOME, C.CIDADE, C.TELEFONE1, "
                       "C.END_ENT, C.NUM_ENT, C.COMPLENT, C.BAIENT, C.CID_ENT, C.EST_ENT, C.END_COB, C.NUM_COB, "
                       "C.COMPLCOB, C.BAICOB, C.CID_COB, C.EST_COB, V.Nome_Vende, T.TR_NOME FROM Pdcps P "
                       "LEFT JOIN Filial F ON F.Filial = P.Filial "
                       "LEFT JOIN Clifor C ON C.Filial = P.Filial AND C.Cod_Clifor = P.Cod_Clifor "
                       "LEFT JOIN Vendedor V ON V.Filial = P.Filial AND V.Cod_Vende = COALESCE(P.Cod_Vend1, 0) "
                       "LEFT JOIN Transpor T ON T.Tr_Codigo = COALESCE(P.Tr_Codigo, 0) "
                       "WHERE P.Filial = ? AND P.SISTEMA = ? AND P.Num_PdCp = ? AND P.Cod_Clifor = ?"),
        {k.filial, k.sistema, k.numero, k.cliente}, [&](const LinhaConsulta& r) {
            // Columns are read by position, so the SELECT list and these indexes must change
            // together.
            Cabecalho x;
            x.tipo = r.texto(0).trimmed();
            x.emissao = r.data(1);
            x.memo = r.texto(2);
            for (int i = 3; i <= 12; ++i)
                x.prazos << r.inteiro(i);
            // Column 13 is the branch's key: it is null only when the join found no branch. Column
            // 18 does the same for the client.
            x.filial = !r.nulo(13);
            for (int i = 14; i <= 17; ++i)
                x.f << r.texto(i).trimmed();
            x.cliente = !r.nulo(18);
            // Fifteen client columns: c[0] to c[2] are name, city and telephone, c[3] to c[8] the
            // delivery address, c[9] to c[14] the billing address. The list has this length even
            // without a client row, so the fixed indexes below hold.
            for (int i = 19; i <= 33; ++i)
                x.c << r.texto(i).trimmed();
            x.vendedor = r.texto(34).trimmed();
            x.transportador = r.texto(35).trimmed();
            cab = std::move(x);
        });
    if (!cab)
        return std::nullopt;
    const bool compra = k.sistema == QLatin1String("1");
    const QString tipo = cab->tipo;
    const QStringList& f = cab->f;
    const QStringList& c = cab->c;

    QStringList l;
    l << kTraco << nomeFilial;
    l << (cab->filial ? f[0] + QStringLiteral(", ") + f[1] + QStringLiteral(" - ") + f[2] : QStringLiteral(",  - "));
    l << QStringLiteral("FONE: ") + (cab->filial ? f[3] : QString()) << kTraco;
    // The quote is tested first, so a purchase of type ORC is also headed ORCAMENTO.
    const QString titulo = tipo == QLatin1String("ORC") ? QStringLiteral("ORCAMENTO: ")
                           : compra                     ? QStringLiteral("ORDEM DE COMPRA: ")
                                                        : QStringLiteral("PEDIDO...: ");
    l << titulo + Format(QStringLiteral("%6.6d"), {k.numero}) + QStringLiteral("     DATA: ") + DateToStr(cab->emissao);
    l << QStringLiteral("CLIENTE: ") + c[0] + QStringLiteral("  -  ") + c[1] + QStringLiteral("  FONE:") + c[2];
    QStringList prazos;
    // All ten terms are printed, zeros included: 30 and 60 days appear as 30/60/0/0/0/0/0/0/0/0.
    for (qint64 p : cab->prazos)
        prazos << QString::number(p);
    l << QStringLiteral("COND.PAG.:") + prazos.join(QLatin1Char('/'));
    l << QStringLiteral("VENDEDOR: ") + cab->vendedor;
    l << QStringLiteral("TRANSPORTADOR: ") + cab->transportador;
    if (inst == 95)
        l << kTraco << QStringLiteral("Devera constar o numero desta Ordem de Compra no corpo da Nota Fiscal.")
          << QStringLiteral("Na primeira compra devera ser enviado a FISPQ dos produtos correspondentes.")
          << QStringLiteral("Favor enviar certificado de analise dos produtos juntamente com a Nota Fiscal.")
          << QStringLiteral("Horario para entrega: Segunda a Sexta das 7:30 as 11:30 e das 13:00 as 17:30.")
          << QStringLiteral("Caso nao consigam atender as solicitacoes acima, avisar o depto.compras urgente.");
    l << kTraco << QStringLiteral("IT CODIGO DESCRICAO                    ENTREGA  QUANTIDADE   UNITARIO      TOTAL")
      << kTraco;

    double soma = 0;
    // The items with their products in one read; a missing product ends the item lines.
    struct Item {
        int sequencia = 0, codigo = 0;
        bool semProduto = false;
        QString descricao, nome1, nome3, observacao;
        QDate entrega;
        ItemPedidoTexto valores;
    };
    std::vector<Item> itens;
    // The items are gathered before a line is formatted, so the observation query further down
    // runs after this read has ended.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT I.Sequencia, I.Cod_Reduz, I.DESCR_PROD, I.DT_ENTITEM, I.QUANTIDADE, I.PRECO_UNIT, "
                                  "I.Qtd_Pecas, I.VLR_DESCIT, I.DES_PR_VLR, I.UnidPreco, I.Observacao, E.UNID_PAD, E.NOME1, "
                                  "E.NOME3, E.Cod_Reduz FROM Pdcpi I LEFT JOIN Estproma E ON E.Filial = I.Filial AND "
                                  "E.Cod_Reduz = I.Cod_Reduz WHERE I.Filial = ? AND I.SISTEMA = ? AND I.Num_Pdcp = ? AND "
                                  "I.Cod_Clifor = ? ORDER BY I.Sequencia, I.Num_Item"),
                   {k.filial, k.sistema, k.numero, k.cliente}, [&](const LinhaConsulta& r) {
                       Item it;
                       it.sequencia = int(r.inteiro(0));
                       it.codigo = int(r.inteiro(1));
                       // Column 14 is the product's own Cod_Reduz, null only when the join found
                       // no product.
                       it.semProduto = r.nulo(14);
                       it.descricao = r.texto(2).trimmed();
                       it.entrega = r.data(3);
                       it.valores.quantidade = r.real(4);
                       it.valores.preco = r.real(5);
                       it.valores.pecas = r.real(6);
                       it.valores.desconto = r.real(7);
                       it.valores.tipoDesconto = r.texto(8).trimmed();
                       it.valores.unidPreco = r.texto(9).trimmed();
                       it.observacao = r.texto(10);
                       it.valores.unidProduto = r.texto(11).trimmed();
                       it.nome1 = r.texto(12).trimmed();
                       it.nome3 = r.texto(13).trimmed();
                       itens.push_back(std::move(it));
                   });
    for (const Item& it : itens) {
        if (it.semProduto) {
            if (avisos)
                *avisos << QStringLiteral("Produto não cadastrado: ") + QString::number(it.codigo);
            // Leaves the loop, not just this item: later items are neither printed nor added, so
            // the total covers the lines above it.
            break;
        }
        const ValoresItemTexto val = ValoresItemPedidoTexto(inst, it.valores);
        // Installations 95 and 131 print a name from the product record, NOME1 for client 950002
        // and NOME3 for the others; elsewhere the item's own description stands.
        const QString descricao =
            ehCasaNomeProduto(inst) ? (k.cliente == 950002 ? it.nome1 : it.nome3) : it.descricao;
        const QString entrega = it.entrega.isValid() ? it.entrega.toString(QStringLiteral("dd/MM/yy")) : QString();
        // The fields fill 79 columns while the numbers fit their widths. The description is cut or
        // padded to 28 and an empty date is padded to 8, which keeps the figures in their columns.
        l << Format(QStringLiteral("%2.2d %6.6d %-28.28s %-8s%10.4f %10.4f %10.2n"),
                    {it.sequencia, it.codigo, descricao, entrega, val.quantidade, val.unitario, val.total});
        // Each total is rounded before it is added, so the sum agrees with two-decimal lines: two
        // totals of 10.004 add up to 20.00, not the 20.01 that 20.008 would show.
        soma += ArredondaAbnt(2, val.total);
        if (inst == 95) {
            QSqlQuery o = b.executa(QStringLiteral("SELECT Observacao FROM ObseProd WHERE Filial = ? AND Cod_Reduz = ? "
                                                   "ORDER BY Sequencia"),
                                    {k.filial, it.codigo});
            while (o.next())
                l << QString(10, QLatin1Char(' ')) + o.value(0).toString();
        } else if (ehCasaPedidoComObs(inst) && !it.observacao.trimmed().isEmpty()) {
            l << QString(10, QLatin1Char(' ')) + it.observacao;
        }
    }

    // 63 blanks, the 7 characters of the label and the 10 of the number make an 80-column line.
    l << QStringLiteral(" ") << kTraco << QString(63, QLatin1Char(' ')) + QStringLiteral("TOTAL: ") + num2(soma);
    if (ehCasaPedidoComObs(inst)) {
        QString memo = cab->memo;
        memo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QStringList linhas = memo.split(QLatin1Char('\n'));
        // Drops blank lines at the end and keeps those in the middle. An empty memo splits into
        // one empty string, which goes too, so the heading is not printed.
        while (!linhas.isEmpty() && linhas.last().isEmpty())
            linhas.removeLast();
        if (!linhas.isEmpty()) {
            l << QStringLiteral("OBSERVACOES:");
            for (const QString& s : linhas)
                l << QStringLiteral("   ") + s;
        }
    }
    l << kTraco;
    // Without a client row no address is printed; with one, an address appears only when its
    // street is filled.
    if (ehCasaPedidoComObs(inst) && cab->cliente) {
        if (!c[3].isEmpty())
            l << endereco(QStringLiteral("ENTREGA: "), c, 3);
        if (!c[9].isEmpty())
            l << endereco(QStringLiteral("COBRANCA: "), c, 9);
    }
    return l;
}

QString GravaLinhasPedidoTexto(const QString& caminho, const QStringList& linhas)
{
    const CodificadorImpressao cod(QStringLiteral("windows-1252"));
    QByteArray dados;
    for (const QString& s : linhas)
        dados += cod.codifica(s) + QByteArrayLiteral("\r\n");
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    // All lines go in one write, so a count shorter than the buffer is treated as a failure as
    // well.
    if (f.write(dados) != dados.size()) {
        // Read before cancelWriting, which puts an error text of its own in the object.
        const QString e = f.errorString();
        f.cancelWriting();
        return e;
    }
    if (!f.commit())
        return f.errorString();
    return {};
}

bool ExportaPedidoTexto(Banco& b, const ChavePedido& k, int inst, const QString& nomeFilial)
{
    // Read ahead of the dialog for two reasons: the user is not asked to name a file for an order
    // that is gone, and the type decides the suggested name.
    auto h = umaLinha(b, QStringLiteral("SELECT Tipo FROM Pdcps WHERE Filial = ? AND SISTEMA = ? AND Num_PdCp = ? AND "
                                        "Cod_Clifor = ?"),
                      {k.filial, k.sistema, k.numero, k.cliente});
    if (!h) {
        dialogos().mostra(QStringLiteral("Pedido não existe"));
        return false;
    }
    const QString ini = caminhos::achaSemCaixa(caminhos::estacao(), QStringLiteral("ConfigTirvel.ini"));
    QString pasta = ini.isEmpty() ? QString() : LeStringIni(ini, QStringLiteral("Exportacao"), QStringLiteral("Pedidos"));
    // A blank setting or a folder that does not exist falls back to the user's home.
    if (pasta.isEmpty() || !QDir(pasta).exists())
        pasta = QDir::homePath();
    QFileDialog d(nullptr, QStringLiteral("Salvar pedido"), pasta);
    d.setObjectName(QStringLiteral("SaveDialog1"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.selectFile(NomeArquivoPedidoTexto(k.sistema == QLatin1String("1"), texto(*h, 0), k.numero, inst));
    // Giving up the dialog still answers true: the header exists and the list need not be
    // reopened.
    if (dialogos().executa(d) != QDialog::Accepted || d.selectedFiles().isEmpty() || d.selectedFiles().first().isEmpty())
        return true;
    QStringList avisos;
    const auto linhas = LinhasPedidoTexto(b, k, inst, nomeFilial, &avisos);
    for (const QString& a : avisos)
        dialogos().mostra(a);
    // The order can disappear while the dialog is open; then no file is written and the answer is
    // false.
    if (!linhas)
        return false;
    const QString erro = GravaLinhasPedidoTexto(d.selectedFiles().first(), *linhas);
    // A write error is only shown; the result stays true because it speaks of the header, not of
    // the file.
    if (!erro.isEmpty())
        dialogos().erro(QStringLiteral("Impossivel gerar o arquivo\n") + erro);
    return true;
}

} // namespace krav
