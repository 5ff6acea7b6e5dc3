#include "products/TfoListaPreco.h"

#include "core/contexto.h"
#include "core/formularios.h"
#include "data/sessao.h"
#include "print/motor_impressao.h"
#include "products/enter_avanca.h"
#include "services/senhas.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

namespace krav {

TfoListaPreco::TfoListaPreco(const ConfigListaPreco& config, QWidget* pai)
    : QWidget(pai), senha(AutorizaSenhaFuncao), config_(config)
{
    setObjectName(config.tela);
    setWindowTitle(config.legenda);
    setAttribute(Qt::WA_DeleteOnClose);
    const OpcoesLista padrao;
    const bool porNome = config.ordem == OrdemLista::Nome;
    auto* g = new QGridLayout(this);
    int linha = 0;
    auto rotulado = [&](const QString& rotulo, QWidget* w, int coluna = 0) {
        g->addWidget(new QLabel(rotulo, this), linha, coluna);
        g->addWidget(w, linha, coluna + 1);
    };
    auto edit = [&](const QString& nome, const QString& texto, const QString& mascara = {}) {
        auto* e = new QLineEdit(texto, this);
        e->setObjectName(nome);
        if (!mascara.isEmpty())
            e->setInputMask(mascara);
        return e;
    };
    const char* mascaras[] = {"", "99", "999", "9999", "999", "999999"};
    for (int n = 1; n <= 5; ++n) {
        meNivIni[size_t(n)] = edit(QStringLiteral("meNiv%1_Ini").arg(n), padrao.nivelInicial[size_t(n)], QString::fromLatin1(mascaras[n]));
        meNivFim[size_t(n)] = edit(QStringLiteral("meNiv%1_Fim").arg(n), padrao.nivelFinal[size_t(n)], QString::fromLatin1(mascaras[n]));
        rotulado(QStringLiteral("Nível %1").arg(n), meNivIni[size_t(n)]);
        g->addWidget(meNivFim[size_t(n)], linha++, 2);
    }
    Edit1 = edit(QStringLiteral("Edit1"), padrao.nomeInicial);
    Edit2 = edit(QStringLiteral("Edit2"), padrao.nomeFinal);
    rotulado(QStringLiteral("Nome Inicial"), Edit1);
    ++linha;
    rotulado(QStringLiteral("Nome Final"), Edit2);
    ++linha;
    if (porNome) {
        Edit3 = edit(QStringLiteral("Edit3"), QString());
        rotulado(QStringLiteral("Identificação"), Edit3);
        ++linha;
        rbLista1 = new QRadioButton(QStringLiteral("Lista 1"), this);
        rbLista2 = new QRadioButton(QStringLiteral("Lista 2"), this);
        rbLista1->setChecked(true);
        g->addWidget(new QLabel(QStringLiteral(" Lista "), this), linha, 0);
        g->addWidget(rbLista1, linha, 1);
        g->addWidget(rbLista2, linha++, 2);
    }
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(0, 99);
    SpinEdit1->setValue(1);
    rotulado(QStringLiteral("Copias"), SpinEdit1);
    mePaginaInicial = edit(QStringLiteral("mePaginaInicial"), QStringLiteral("001"), QStringLiteral("999"));
    g->addWidget(new QLabel(QStringLiteral("Pagina Inicial"), this), linha, 2);
    g->addWidget(mePaginaInicial, linha++, 3);
    auto caixa = [&](const QString& nome, const QString& texto, bool marcada) {
        auto* c = new QCheckBox(texto, this);
        c->setObjectName(nome);
        c->setChecked(marcada);
        g->addWidget(c, linha++, 1, 1, 3);
        return c;
    };
    cbInativos = caixa(QStringLiteral("cbInativos"), QStringLiteral("Emitir inativos"), false);
    CheckBox1 = caixa(QStringLiteral("CheckBox1"), QStringLiteral("Niveis na primeira pagina"), true);
    CheckBox1->setVisible(!config.niveis.empty() && !porNome);
    if (!porNome) {
        cbClassi = caixa(QStringLiteral("cbClassi"), QStringLiteral("Class.Fiscal"), false);
        if (config.largura == 132)
            cbComissao = caixa(QStringLiteral("cbComissao"), QStringLiteral("Comissao"), false);
        else
            CheckBox2 = caixa(QStringLiteral("CheckBox2"), QStringLiteral("Imp. data alteração"), false);
    }
    auto* botoes = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    g->addLayout(botoes, linha, 0, 1, 4);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QWidget::close);
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QSpinBox*>(w) || qobject_cast<QRadioButton*>(w))
            w->installEventFilter(this);
}

OpcoesLista TfoListaPreco::opcoes() const
{
    OpcoesLista o;
    o.copias = SpinEdit1->value();
    o.paginaInicial = mePaginaInicial->text().trimmed().toInt();
    for (int n = 1; n <= 5; ++n) {
        o.nivelInicial[size_t(n)] = meNivIni[size_t(n)]->text();
        o.nivelFinal[size_t(n)] = meNivFim[size_t(n)]->text();
    }
    o.nomeInicial = Edit1->text();
    o.nomeFinal = Edit2->text();
    o.inativos = cbInativos->isChecked();
    o.niveisPrimeiraPagina = CheckBox1->isChecked();
    o.classFiscal = cbClassi && cbClassi->isChecked();
    o.comissao = cbComissao && cbComissao->isChecked();
    o.dataAlteracao = CheckBox2 && CheckBox2->isChecked();
    o.lista = rbLista2 && rbLista2->isChecked() ? 2 : 1;
    o.identificacao = Edit3 ? Edit3->text() : QString();
    return o;
}

void TfoListaPreco::btnOKClick()
{
    const bool impresso = ImprimeListaPreco(motorImpressao(), bancoEmpresa(), config_, opcoes());
    if (impresso && !config_.ficaAberta.contains(contexto().FatModNf))
        close();
}

void TfoListaPreco::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (pintou_ || config_.senha == 0)
        return;
    pintou_ = true;
    // The first paint comes once the window is on screen; a refusal closes it.
    QTimer::singleShot(0, this, [this] {
        if (!senha(config_.senha))
            close();
    });
}

bool TfoListaPreco::eventFilter(QObject* objeto, QEvent* evento)
{
    return enterAvanca(*this, evento) || QWidget::eventFilter(objeto, evento);
}

void registraFormulariosListasPreco()
{
    for (const ConfigListaPreco* c : {&listaPrecoModelo1(), &listaPrecoModelo8(), &listaPrecoModelo9()})
        formularios().registra(c->tela, [c] { return new TfoListaPreco(*c); });
}

} // namespace krav
