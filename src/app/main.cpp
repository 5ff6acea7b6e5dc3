#include "app/inicio.h"
#include "app/ligacoes.h"
#include "core/dialogos.h"
#include "core/regional.h"
#include "services/tabelas_servicos.h"

#include <QApplication>
#include <exception>

namespace {

// The last guard: an error that a handler let through (a database that
// stays busy, a connection lost) is told to the user and the program goes
// on, instead of ending with every station's unsaved work.
class AplicacaoKrav : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* alvo, QEvent* evento) override
    {
        try {
            return QApplication::notify(alvo, evento);
        } catch (const std::exception& e) {
            avisa(krav::mensagemErro(e));
        } catch (...) {
            avisa(QStringLiteral("Erro inesperado."));
        }
        return false;
    }

private:
    void avisa(const QString& texto)
    {
        if (avisando_)
            return;
        avisando_ = true;
        try {
            krav::dialogos().erro(texto);
        } catch (...) {
        }
        avisando_ = false;
    }
    bool avisando_ = false;
};

} // namespace

int main(int argc, char* argv[])
{
    // The embedded browser of the CNPJ query shares the GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    AplicacaoKrav app(argc, argv);
    krav::InstalaTraducoesQt();
    // Each area adds its forms and data modules to krav::formularios() here,
    // before the start-up walks its creation order.
    krav::ligaAreas();
    int r = 0;
    {
        krav::Inicio inicio;
        if (inicio.prepara())
            r = inicio.executa();
    }
    krav::encerraAreas();
    return r;
}
