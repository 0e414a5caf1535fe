import { Icon, retranslate, translate } from "../../shared";

export function ErrorRow({ error, retry }: { error: string | null | undefined; retry: () => void }) {
  if (!error) return null;
  return (
    <div className="error-row" role="alert">
      <Icon name="info" size={16} />
      <span className="error-text">{retranslate(error)}</span>
      <button type="button" className="action-button" onClick={retry}>
        {translate("Try again")}
      </button>
    </div>
  );
}
