#include "orders/saldo_devedor_cliente.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "data/travas_adotadas.h"
#include "invoicing/gravacao/travas_registros.h"
#include "services/registro.h"
#include "services/saldo_limite_credito.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <atomic>
#include <set>
#include <utility>

namespace krav {

std::optional<double> DiasAtrasoDuplicata(double saldo, const QDate& vencimento, const QDate& ultimoPagamento,
                                          const QDate& hoje)
{
    if (!vencimento.isValid())
        return std::nullopt;
    if (saldo > 0)
        return double(vencimento.daysTo(hoje));
    if (!ultimoPagamento.isValid())
        return std::nullopt;
    return double(vencimento.daysTo(ultimoPagamento));
}

SaldoDevedorCliente AtualizaSaldoDevedorCliente(Banco& b, int filial, const QString& sistema, int cliente,
                                                const QDate& hoje)
{
    registraTabelasMovPed();
    defineTabelasSaldoCliente();
    for (const char* t : {"Duplicat", "Baixadpl", "Histcc", "Clifor"})
        b.garanteTabela(QString::fromLatin1(t));
    // The receivables in key order, each with the days it is late as of now.
    const auto le = [&](std::vector<DuplicataDevedora>& duplicatas, std::vector<std::optional<double>>& novos) {
        duplicatas.clear();
        novos.clear();
        ConsultaLinhas(b,
                       QStringLiteral("SELECT D.DUPLICATA, D.DATA_ENT, D.DATA_EMI, D.DATA_VEN, D.VALOR, D.Saldo, D.Dias, "
                                      "(SELECT MAX(B.DATA_PAG) FROM Baixadpl B WHERE B.Filial = D.Filial AND B.SISTEMA = "
                                      "D.SISTEMA AND B.Cod_Clifor = D.Cod_Clifor AND B.DUPLICATA = D.DUPLICATA AND "
                                      "B.DATA_ENT = D.DATA_ENT) FROM Duplicat D WHERE D.Filial = ? AND D.SISTEMA = ? AND "
                                      "D.Cod_Clifor = ? ORDER BY D.DUPLICATA, D.DATA_ENT"),
                       {filial, sistema, cliente}, [&](const LinhaConsulta& l) {
                           DuplicataDevedora d;
                           d.duplicata = l.texto(0);
                           d.entrada = l.data(1);
                           d.emissao = l.data(2);
                           d.vencimento = l.data(3);
                           d.valor = l.real(4);
                           d.saldo = l.real(5);
                           d.dias = l.real(6);
                           novos.push_back(DiasAtrasoDuplicata(d.saldo, d.vencimento, l.data(7), hoje));
                           duplicatas.push_back(d);
                       });
    };
    SaldoDevedorCliente s;
    std::vector<std::optional<double>> novos;
    le(s.duplicatas, novos);

    // Every lock before the transaction; one the user gives up keeps its days.
    Table duplicat(QStringLiteral("Duplicat"), &b);
    const quint64 dono = NovoDonoTravas();
    LiberaTravasAoSair libera{b, dono};
    std::set<std::pair<QString, QDate>> travadas;
    for (size_t i = 0; i < s.duplicatas.size(); ++i) {
        const DuplicataDevedora& d = s.duplicatas[i];
        if (!novos[i] || *novos[i] == d.dias)
            continue;
        const auto [tabela, chave] = registroTrava(duplicat, {filial, sistema, cliente, d.duplicata, d.entrada});
        bool travou = false;
        for (;;) {
            if ((travou = b.travaRegistro(tabela, chave, dono)))
                break;
            if (!PerguntaRegistroBloqueado())
                break;
        }
        if (travou)
            travadas.insert({d.duplicata, d.entrada});
        else
            ++s.recusadas;
    }
    if (!travadas.empty()) {
        // Read again under the locks: a receivable settled or changed by
        // the station that held it is late by what it holds now.
        try {
            Transacao t(b);
            std::vector<DuplicataDevedora> atuais;
            le(atuais, novos);
            for (size_t i = 0; i < atuais.size(); ++i) {
                DuplicataDevedora& d = atuais[i];
                if (!travadas.count({d.duplicata, d.entrada}) || !novos[i] || *novos[i] == d.dias)
                    continue;
                b.executaPreparada(QStringLiteral("UPDATE Duplicat SET Dias = ? WHERE Filial = ? AND SISTEMA = ? AND "
                                                  "Cod_Clifor = ? AND DUPLICATA = ? AND DATA_ENT = ?"),
                                   {*novos[i], filial, sistema, cliente, d.duplicata, b.paraMotor(d.entrada, TipoCampo::Date)});
                d.dias = *novos[i];
            }
            t.confirma();
            s.duplicatas = std::move(atuais);
        } catch (const std::exception& e) {
            dialogos().erro(QStringLiteral("Não foi possível gravar os dias de atraso: ") + QString::fromUtf8(e.what()));
        }
    }

    // The pending expenses: settlements whose history is an expense.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT B.DUPLICATA, B.DATA_PAG, B.VALOR, H.DESC_HISTO FROM Baixadpl B JOIN Histcc H ON "
                                  "H.Cod_Histo = B.Cod_Histo WHERE B.Filial = ? AND B.SISTEMA = ? AND B.Cod_Clifor = ? AND "
                                  "H.DEVE_HISTO IN ('4', '5') ORDER BY B.DATA_PAG, B.DUPLICATA"),
                   {filial, sistema, cliente}, [&](const LinhaConsulta& l) {
                       s.despesas.push_back({l.texto(0), l.data(1), l.real(2), l.texto(3).trimmed()});
                       s.totalDespesas += l.real(2);
                   });
    return s;
}

void MostraSaldoDevedorCliente(QWidget* pai, const SaldoDevedorCliente& s, const QString& nomeCliente)
{
    QDialog d(pai);
    d.setObjectName(QStringLiteral("TfoConsSaldoDevCliente"));
    d.setWindowTitle(QStringLiteral("Consulta Saldo Devedor do Cliente"));
    auto* raiz = new QVBoxLayout(&d);
    raiz->addWidget(new QLabel(nomeCliente, &d));
    const auto grade = [&d](const char* nome, const QStringList& titulos) {
        auto* g = new QTableWidget(&d);
        g->setObjectName(QString::fromLatin1(nome));
        g->setColumnCount(int(titulos.size()));
        g->setHorizontalHeaderLabels(titulos);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->verticalHeader()->hide();
        g->horizontalHeader()->setStretchLastSection(true);
        return g;
    };
    const auto data = [](const QDate& dt) { return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy")) : QString(); };
    const auto valor = [](double v) { return FormatFloat(QStringLiteral("#,###,##0.00"), v); };
    const auto celula = [](QTableWidget* g, int l, int c, const QString& t, bool direita) {
        auto* i = new QTableWidgetItem(t);
        if (direita)
            i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->setItem(l, c, i);
    };
    raiz->addWidget(new QLabel(QStringLiteral("Duplicatas"), &d));
    QTableWidget* dup = grade("gdDuplicatas", {QStringLiteral("Duplicata"), QStringLiteral("Emissão"), QStringLiteral("Vencimento"),
                                               QStringLiteral("Valor"), QStringLiteral("Saldo"), QStringLiteral("Atraso")});
    dup->setRowCount(int(s.duplicatas.size()));
    for (int l = 0; l < int(s.duplicatas.size()); ++l) {
        const DuplicataDevedora& x = s.duplicatas[size_t(l)];
        celula(dup, l, 0, x.duplicata.trimmed(), false);
        celula(dup, l, 1, data(x.emissao), false);
        celula(dup, l, 2, data(x.vencimento), false);
        celula(dup, l, 3, valor(x.valor), true);
        celula(dup, l, 4, valor(x.saldo), true);
        celula(dup, l, 5, FormatFloat(QStringLiteral("#,##0"), x.dias), true);
    }
    raiz->addWidget(dup, 2);
    raiz->addWidget(new QLabel(QStringLiteral("Despesas Pendentes"), &d));
    QTableWidget* desp = grade("gdDespesas", {QStringLiteral("Duplicata"), QStringLiteral("Data Lanç."), QStringLiteral("Valor"),
                                              QStringLiteral("Histórico")});
    desp->setRowCount(int(s.despesas.size()));
    for (int l = 0; l < int(s.despesas.size()); ++l) {
        const DespesaPendente& x = s.despesas[size_t(l)];
        celula(desp, l, 0, x.duplicata.trimmed(), false);
        celula(desp, l, 1, data(x.pagamento), false);
        celula(desp, l, 2, valor(x.valor), true);
        celula(desp, l, 3, x.historico, false);
    }
    raiz->addWidget(desp, 1);
    auto* pe = new QHBoxLayout;
    pe->addWidget(new QLabel(QStringLiteral("Total"), &d));
    auto* total = new QLineEdit(valor(s.totalDespesas), &d);
    total->setObjectName(QStringLiteral("edTotal"));
    total->setReadOnly(true);
    total->setAlignment(Qt::AlignRight);
    pe->addWidget(total);
    pe->addStretch();
    auto* fechar = new QPushButton(QStringLiteral("&Fechar"), &d);
    fechar->setObjectName(QStringLiteral("btnFechar"));
    QObject::connect(fechar, &QPushButton::clicked, &d, &QDialog::accept);
    pe->addWidget(fechar);
    raiz->addLayout(pe);
    d.resize(760, 480);
    dup->setFocus();
    dialogos().executa(d);
}

} // namespace krav
