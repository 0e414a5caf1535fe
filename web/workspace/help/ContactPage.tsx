import { useEffect, useState } from "react";
import { ActionButton, SettingsSection, WorkspacePage } from "../controls";
import { api, Icon, translate, type FeedbackKind } from "../../shared";
import { FEEDBACK_ADDRESS } from "../../shared/buildConfig";
import { FEEDBACK_MAX_CHARS } from "../../shared/mailLink";
import type { StatusMessage } from "../frame/statusLine";
import { contactDraft } from "./contactDraft";
import "./help.css";

const kinds: { kind: FeedbackKind; label: string; hint: string }[] = [
  { kind: "problem", label: "Something’s wrong", hint: "What happened, and what did you expect?" },
  { kind: "idea", label: "Feature idea", hint: "What would you like Nilo to do?" },
  { kind: "other", label: "Something else", hint: "Anything you’d like to tell us." },
];

const copyFailed = "Couldn’t copy. Select the text and press Ctrl+C.";

export function ContactPage({ notify, fail }: { notify: (m: StatusMessage) => void; fail: (failure: unknown) => void }) {
  const [kind, setKind] = useState<FeedbackKind>(contactDraft.kind);
  const [text, setText] = useState(contactDraft.text);
  const [sending, setSending] = useState(false);
  // The words outlive the page, for when the user comes back to it.
  useEffect(() => {
    contactDraft.kind = kind;
    contactDraft.text = text;
  }, [kind, text]);
  const blank = text.trim() === "";
  const copy = (value: string, done: string) => {
    navigator.clipboard.writeText(value).then(
      () => notify({ text: translate(done) }),
      () => notify({ text: translate(copyFailed) }),
    );
  };
  const open = () => {
    setSending(true);
    api
      .feedbackOpenEmail(kind, text)
      .then(() => notify({ text: translate("Your email app is open. Press Send there.") }), fail)
      .finally(() => setSending(false));
  };
  const hint = kinds.find((k) => k.kind === kind)?.hint ?? "";
  return (
    <WorkspacePage
      className="help-page"
      title={translate("Contact us")}
      description={translate("Found a problem, or want something new? Tell us. We read every message.")}
    >
      <SettingsSection title={translate("Send us a message")}>
        <div className="contact-form help-body">
          <div className="kind-pills" role="radiogroup" aria-label={translate("What is it about?")}>
            {kinds.map((k) => (
              <button
                key={k.kind}
                type="button"
                role="radio"
                aria-checked={kind === k.kind}
                className={`kind-pill${kind === k.kind ? " is-chosen" : ""}`}
                onClick={() => setKind(k.kind)}
              >
                {kind === k.kind ? <Icon name="check" size={14} /> : null}
                {translate(k.label)}
              </button>
            ))}
          </div>
          <textarea
            className="contact-message"
            aria-label={translate("Your message")}
            rows={6}
            maxLength={FEEDBACK_MAX_CHARS}
            placeholder={translate(hint)}
            value={text}
            onChange={(e) => setText(e.target.value)}
          />
          <div className="contact-meta">
            <small className="muted">
              {translate("Opens your email app with this message to {0}. Nothing is sent until you press Send there.", [
                FEEDBACK_ADDRESS,
              ])}
            </small>
            <small className="muted contact-count" aria-live="polite">{`${text.length} / ${FEEDBACK_MAX_CHARS}`}</small>
          </div>
          <div className="button-row">
            <ActionButton primary onClick={open} disabled={blank || sending}>
              <Icon name="mail" />
              {translate("Open email")}
            </ActionButton>
            <ActionButton onClick={() => copy(text.trim(), "Message copied")} disabled={blank}>
              <Icon name="copy" />
              {translate("Copy message")}
            </ActionButton>
          </div>
        </div>
      </SettingsSection>
      <SettingsSection
        title={translate("Use Gmail or another email website?")}
        description={translate("Copy your message, then send it to this address from your browser.")}
      >
        <div className="address-card">
          <strong>{FEEDBACK_ADDRESS}</strong>
          <ActionButton onClick={() => copy(FEEDBACK_ADDRESS, "Address copied")}>
            <Icon name="copy" />
            {translate("Copy address")}
          </ActionButton>
        </div>
      </SettingsSection>
    </WorkspacePage>
  );
}
