import { Children, useId, type ReactNode } from "react";

export function WorkspacePage({
  title,
  description,
  action,
  className,
  children,
}: {
  title: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
  /** The page's own root class, which its stylesheet's rules sit under. */
  className?: string;
  children?: ReactNode;
}) {
  return (
    <div className={className ? `workspace-page ${className}` : "workspace-page"}>
      <header className="page-header">
        <div className="page-header-text">
          <h1 className="page-title">{title}</h1>
          {description ? <p className="page-description">{description}</p> : null}
        </div>
        {action ? <div className="page-action">{action}</div> : null}
      </header>
      {children}
    </div>
  );
}

export function SettingsSection({
  title,
  description,
  children,
  footer,
}: {
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
}) {
  const headingId = useId();
  return (
    <section className="settings-section" aria-labelledby={headingId}>
      <h2 id={headingId} className="section-title">
        {title}
      </h2>
      {description ? <p className="section-description">{description}</p> : null}
      <div className="section-card">
        {Children.toArray(children).map((child, i) => (
          <div className="section-item" key={i}>
            {child}
          </div>
        ))}
      </div>
      {footer ? <div className="section-footer">{footer}</div> : null}
    </section>
  );
}

export function SectionBody({ children }: { children?: ReactNode }) {
  return <div className="section-body">{children}</div>;
}

/** A labelled row; the control receives the id that the label points at. */
export function SettingRow({
  label,
  description,
  control,
}: {
  label: ReactNode;
  description?: ReactNode;
  control: (id: string) => ReactNode;
}) {
  const id = useId();
  return (
    <div className="setting-row">
      <div className="setting-text">
        <label className="setting-label" htmlFor={id}>
          {label}
        </label>
        {description ? <p className="setting-description">{description}</p> : null}
      </div>
      <div className="setting-control">{control(id)}</div>
    </div>
  );
}
