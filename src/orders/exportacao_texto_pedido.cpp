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

double arred4(double v) { return std::round(v * 10000.0) / 10000.0; }

QString num2(double v) { return Format(QStringLiteral("%10.2n"), {v}); }

QString texto(const QSqlQuery& q, int i) { return q.value(i).toString().trimmed(); }

// One row of `sql`, its columns in order; nothing when there is none.
std::optional<QSqlQuery> umaLinha(Banco& b, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q = b.executa(sql, valores);
    if (!q.next())
        return std::nullopt;
    return q;
}

QString endereco(const QString& rotulo, const QSqlQuery& c, int i)
{
    QString s = rotulo + texto(c, i) + QStringLiteral(", ") + texto(c, i + 1);
    if (!texto(c, i + 2).isEmpty())
        s += QLatin1Char(' ') + texto(c, i + 2);
    if (!texto(c, i + 3).isEmpty())
        s += QStringLiteral(" - ") + texto(c, i + 3);
    return s + QStringLiteral(" - ") + texto(c, i + 4) + QStringLiteral(" / ") + texto(c, i + 5);
}

} // namespace

QString NomeArquivoPedidoTexto(bool compra, const QString& tipo, int numero, int instalacao)
{
    const bool orcamento = tipo.trimmed() == QLatin1String("ORC");
    QString prefixo = QStringLiteral("PD");
    if (!compra)
        prefixo = orcamento ? QStringLiteral("OR") : QStringLiteral("PD");
    else
        prefixo = orcamento && ehCasaNomeProduto(instalacao) ? QStringLiteral("OR") : QStringLiteral("CP");
    return prefixo + Format(QStringLiteral("%6.6d"), {numero}) + QStringLiteral(".TXT");
}

ValoresItemTexto ValoresItemPedidoTexto(int instalacao, const ItemPedidoTexto& it)
{
    const double d = it.tipoDesconto.trimmed() == QLatin1String("P") ? it.desconto : 0.0;
    const double p = it.preco, q = it.quantidade, n = it.pecas;
    if (ehCasaPedidoComObs(instalacao))
        return {q, p, ArredondaAbnt(2, arred4(p * q))};
    if (it.unidProduto.trimmed() == QLatin1String("M3")) {
        if (it.unidPreco.trimmed() == QLatin1String("M3")) {
            const double v = p * q;
            // No pieces: the unit price cannot be shown per piece.
            return {n, n != 0 ? v / n : 0.0, v - ArredondaAbnt(2, v * d / 100.0)};
        }
        const double v = arred4(p * n);
        return {n, p, v - v * d / 100.0};
    }
    const double v = p * q;
    return {q, p, v - ArredondaAbnt(2, v * d / 100.0)};
}

std::optional<QStringList> LinhasPedidoTexto(Banco& b, const ChavePedido& k, int inst, const QString& nomeFilial,
                                             QStringList* avisos)
{
    auto h = umaLinha(b,
                      QStringLiteral("SELECT Tipo, DT_EMISSAO, Cod_Vend1, Tr_Codigo, ObservMemo, PRZ_VENC1, PRZ_VENC2, "
                                     "PRZ_VENC3, PRZ_VENC4, PRZ_VENC5, PRZ_VENC6, PRZ_VENC7, PRZ_VENC8, PRZ_VENC9, PRZ_VEN10 "
                                     "FROM Pdcps WHERE Filial = ? AND SISTEMA = ? AND Num_PdCp = ? AND Cod_Clifor = ?"),
                      {k.filial, k.sistema, k.numero, k.cliente});
    if (!h)
        return std::nullopt;
    const bool compra = k.sistema == QLatin1String("1");
    const QString tipo = texto(*h, 0);

    QStringList l;
    l << kTraco << nomeFilial;
    auto f = umaLinha(b, QStringLiteral("SELECT FIL_ENDERE, FIL_NUMERO, FIL_CIDADE, FIL_FONE FROM Filial WHERE Filial = ?"),
                      {k.filial});
    l << (f ? texto(*f, 0) + QStringLiteral(", ") + texto(*f, 1) + QStringLiteral(" - ") + texto(*f, 2)
            : QStringLiteral(",  - "));
    l << QStringLiteral("FONE: ") + (f ? texto(*f, 3) : QString()) << kTraco;
    const QString titulo = tipo == QLatin1String("ORC") ? QStringLiteral("ORCAMENTO: ")
                           : compra                     ? QStringLiteral("ORDEM DE COMPRA: ")
                                                        : QStringLiteral("PEDIDO...: ");
    l << titulo + Format(QStringLiteral("%6.6d"), {k.numero}) + QStringLiteral("     DATA: ") +
             DateToStr(h->value(1).toDate());

    auto c = umaLinha(b,
                      QStringLiteral("SELECT NOME, CIDADE, TELEFONE1, END_ENT, NUM_ENT, COMPLENT, BAIENT, CID_ENT, EST_ENT, "
                                     "END_COB, NUM_COB, COMPLCOB, BAICOB, CID_COB, EST_COB FROM Clifor "
                                     "WHERE Filial = ? AND Cod_Clifor = ?"),
                      {k.filial, k.cliente});
    l << QStringLiteral("CLIENTE: ") + (c ? texto(*c, 0) : QString()) + QStringLiteral("  -  ") +
             (c ? texto(*c, 1) : QString()) + QStringLiteral("  FONE:") + (c ? texto(*c, 2) : QString());
    QStringList prazos;
    for (int i = 5; i <= 14; ++i)
        prazos << QString::number(h->value(i).toInt());
    l << QStringLiteral("COND.PAG.:") + prazos.join(QLatin1Char('/'));
    auto v = umaLinha(b, QStringLiteral("SELECT Nome_Vende FROM Vendedor WHERE Filial = ? AND Cod_Vende = ?"),
                      {k.filial, h->value(2).toInt()});
    l << QStringLiteral("VENDEDOR: ") + (v ? texto(*v, 0) : QString());
    auto t = umaLinha(b, QStringLiteral("SELECT TR_NOME FROM Transpor WHERE Tr_Codigo = ?"), {h->value(3).toInt()});
    l << QStringLiteral("TRANSPORTADOR: ") + (t ? texto(*t, 0) : QString());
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
            break;
        }
        const ValoresItemTexto val = ValoresItemPedidoTexto(inst, it.valores);
        const QString descricao =
            ehCasaNomeProduto(inst) ? (k.cliente == 950002 ? it.nome1 : it.nome3) : it.descricao;
        l << Format(QStringLiteral("%2.2d %6.6d %-28.28s "), {it.sequencia, it.codigo, descricao}) +
                 FormatDateTime(QStringLiteral("dd/mm/yy"), it.entrega).leftJustified(8, QLatin1Char(' ')) +
                 Format(QStringLiteral("%10.4f %10.4f %s"), {val.quantidade, val.unitario, num2(val.total)});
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

    l << QStringLiteral(" ") << kTraco << QString(63, QLatin1Char(' ')) + QStringLiteral("TOTAL: ") + num2(soma);
    if (ehCasaPedidoComObs(inst)) {
        QString memo = h->value(4).toString();
        memo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QStringList linhas = memo.split(QLatin1Char('\n'));
        while (!linhas.isEmpty() && linhas.last().isEmpty())
            linhas.removeLast();
        if (!linhas.isEmpty()) {
            l << QStringLiteral("OBSERVACOES:");
            for (const QString& s : linhas)
                l << QStringLiteral("   ") + s;
        }
    }
    l << kTraco;
    if (ehCasaPedidoComObs(inst) && c) {
        if (!texto(*c, 3).isEmpty())
            l << endereco(QStringLiteral("ENTREGA: "), *c, 3);
        if (!texto(*c, 9).isEmpty())
            l << endereco(QStringLiteral("COBRANCA: "), *c, 9);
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
    if (f.write(dados) != dados.size()) {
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
    auto h = umaLinha(b, QStringLiteral("SELECT Tipo FROM Pdcps WHERE Filial = ? AND SISTEMA = ? AND Num_PdCp = ? AND "
                                        "Cod_Clifor = ?"),
                      {k.filial, k.sistema, k.numero, k.cliente});
    if (!h) {
        dialogos().mostra(QStringLiteral("Pedido não existe"));
        return false;
    }
    const QString ini = caminhos::achaSemCaixa(caminhos::estacao(), QStringLiteral("ConfigTirvel.ini"));
    QString pasta = ini.isEmpty() ? QString() : LeStringIni(ini, QStringLiteral("Exportacao"), QStringLiteral("Pedidos"));
    if (pasta.isEmpty() || !QDir(pasta).exists())
        pasta = QDir::homePath();
    QFileDialog d(nullptr, QStringLiteral("Salvar pedido"), pasta);
    d.setObjectName(QStringLiteral("SaveDialog1"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.selectFile(NomeArquivoPedidoTexto(k.sistema == QLatin1String("1"), texto(*h, 0), k.numero, inst));
    if (dialogos().executa(d) != QDialog::Accepted || d.selectedFiles().isEmpty() || d.selectedFiles().first().isEmpty())
        return true;
    QStringList avisos;
    const auto linhas = LinhasPedidoTexto(b, k, inst, nomeFilial, &avisos);
    for (const QString& a : avisos)
        dialogos().mostra(a);
    if (!linhas)
        return false;
    const QString erro = GravaLinhasPedidoTexto(d.selectedFiles().first(), *linhas);
    if (!erro.isEmpty())
        dialogos().erro(QStringLiteral("Impossivel gerar o arquivo\n") + erro);
    return true;
}

} // namespace krav
