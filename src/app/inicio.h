#pragma once
// The program's start: one instance per user session, the splash form, the
// application title, the process-wide forms and data modules created in
// their fixed order, and the message loop that runs until the main form
// closes.

#include "core/formularios.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace krav {

class InstanciaUnica;

/// The forms and data modules created at start, in creation order. The
/// first one is the main form, so nothing may be moved in front of it.
const QStringList& ordemCriacaoInicio();

class Inicio : public QObject {
    Q_OBJECT
public:
    explicit Inicio(RegistroFormularios& registro = formularios(),
                    const QString& chave = QStringLiteral("KRAV"), QObject* parent = nullptr);
    /// Frees what the start-up created, latest first.
    ~Inicio() override;

    /// Everything before the message loop. False when another instance
    /// is running: it has been asked to come to the front and this one
    /// must end without creating anything.
    bool prepara();

    /// Creates, hidden and in order, every registered form and module of
    /// ordemCriacaoInicio(), skipping names no area registered. Until the
    /// company choice is registered, a plain window titled "KRAV" stands
    /// as the main form so the program can run and be closed.
    void criaFormularios();

    /// Shows the main form and runs the message loop until it closes.
    int executa();

    QWidget* formularioPrincipal() const { return principal_; }
    /// What criaFormularios() created, in creation order.
    QList<QObject*> criados() const;

    /// Raises the window the user works in: the open modal dialog, else
    /// the active window, else the main form.
    void trazParaFrente();

signals:
    /// A later start asked this instance to come to the front.
    void ativacaoPedida();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    RegistroFormularios& registro_;
    InstanciaUnica* instancia_;
    QList<QPointer<QObject>> criados_;
    QPointer<QWidget> principal_;
};

} // namespace krav
