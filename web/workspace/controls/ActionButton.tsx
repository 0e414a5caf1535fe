import type { ReactNode } from "react";

export type ActionButtonProps = {
  children: ReactNode;
  onClick?: () => void;
  primary?: boolean;
  danger?: boolean;
  disabled?: boolean;
  type?: "button" | "submit" | "reset";
  title?: string;
};

export function ActionButton({ children, onClick, primary, danger, disabled, type = "button", title }: ActionButtonProps) {
  const kind = primary ? " is-primary" : danger ? " is-danger" : "";
  return (
    <button type={type} className={`action-button${kind}`} onClick={onClick} disabled={disabled} title={title}>
      {children}
    </button>
  );
}
