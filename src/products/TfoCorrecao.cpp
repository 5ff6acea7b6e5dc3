/*
 * Runs one database correction from a small window with a progress bar. The window knows nothing
 * of the correction itself: ConfigCorrecao brings the names, the choice of a "Cancelar" button and
 * the function to run, and BtnOkClick() calls that function with a callback that feeds the bar.
 * registraFormulariosCorrecao() ties each configuration to the form name that opens it.
 */
#include "products/TfoCorrecao.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/erros.h"
#include "data/sessao.h"

#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace krav {

// `cfg` is moved into cfg_, so the body must read cfg_. The window deletes itself on closing and
// therefore has to be created with new, as the registrations do. BtnCancelar stays null when the
// configuration has no such button.
TfoCorrecao::TfoCorrecao(ConfigCorrecao cfg, QWidget* pai) : QWidget(pai), cfg_(std::move(cfg))
{
    setObjectName(QString::fromLatin1(cfg_.formulario));
    setWindowTitle(QString::fromUtf8(cfg_.titulo));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(this);
    ProgressBar1 = new QProgressBar;
    l->addWidget(ProgressBar1);
    BtnOk = new QPushButton(QStringLiteral("OK"));
    l->addWidget(BtnOk);
    connect(BtnOk, &QPushButton::clicked, this, &TfoCorrecao::BtnOkClick);
    if (cfg_.temCancelar) {
        BtnCancelar = new QPushButton(QStringLiteral("Cancelar"));
        l->addWidget(BtnCancelar);
        connect(BtnCancelar, &QPushButton::clicked, this, &QWidget::close);
    }
}

void TfoCorrecao::BtnOkClick()
{
    BtnOk->setEnabled(false);
    try {
        cfg_.executa([this](qint64 feitos, qint64 total) {
            // The counts are 64-bit and the bar takes int, so larger ones are cut: 3,000,000,000
            // becomes 2,147,483,647. The maximum goes first because QProgressBar ignores a value
            // outside its range.
            ProgressBar1->setMaximum(int(std::min<qint64>(total, INT_MAX)));
            ProgressBar1->setValue(int(std::min<qint64>(feitos, INT_MAX)));
        });
    } catch (const ErroBanco& e) {
        // The batches committed stay; running again mends the rest.
        dialogos().erro(e.mensagem());
        // The window stays open with "OK" enabled again, so the run can be repeated from here.
        BtnOk->setEnabled(true);
        return;
    }
    close();
}

// The branch is read when "OK" is pressed, not when the configuration is built.
ConfigCorrecao configSaldoLotes()
{
    return {"foAtualizaSaldoLoteMP", "Atualizar Saldo Lotes MP", true, [](const AndamentoCorrecao& a) {
                return AtualizaSaldosBeneficiamento(bancoEmpresa(), contexto().FilialAtual, a);
            }};
}

ConfigCorrecao configCodMunicipio()
{
    return {"foAtualizaCodMunicipio", "Cadastrar Código do Município no Cliente", false,
            [](const AndamentoCorrecao& a) {
                // Clients that could not be updated are counted apart and are no error: the notice
                // appears, the function returns normally and the window closes.
                qint64 recusados = 0;
                const qint64 feitos = AtualizaCodigosMunicipio(bancoEmpresa(), a, 1000, &recusados);
                if (recusados > 0)
                    dialogos().avisa(QStringLiteral("%1 cliente(s) em alteração em outra estação não foram atualizados. "
                                                    "Execute novamente quando estiverem liberados.")
                                         .arg(recusados));
                return feitos;
            }};
}

ConfigCorrecao configSituacaoPedidos()
{
    return {"foCorrigeSituacaoPedido", "Corrige Situação dos Pedidos", false,
            [](const AndamentoCorrecao& a) { return CorrigeSituacaoPedidos(bancoEmpresa(), contexto().FatModNf, a); }};
}

// Each opening builds a new window with its own configuration. The registered name starts with
// "Tfo", while the window's object name starts with "fo".
void registraFormulariosCorrecao()
{
    formularios().registra(QStringLiteral("TfoAtualizaSaldoLoteMP"), [] { return new TfoCorrecao(configSaldoLotes()); });
    formularios().registra(QStringLiteral("TfoAtualizaCodMunicipio"), [] { return new TfoCorrecao(configCodMunicipio()); });
    formularios().registra(QStringLiteral("TfoCorrigeSituacaoPedido"), [] { return new TfoCorrecao(configSituacaoPedidos()); });
}

} // namespace krav
