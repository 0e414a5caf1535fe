import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { Icon, translate } from "../../shared";
import { layerHost } from "../../shared/helpers";
import { placeList, typeAhead, typeAheadPending, type ListPlacement, type TypeAhead } from "./selectLogic";

export type SelectOption = { value: string; label: string; description?: string };

export type SelectProps = {
  id: string;
  label?: string;
  value: string;
  options: readonly SelectOption[];
  onChange: (value: string) => void;
  disabled?: boolean;
  className?: string;
  icon?: string;
};

// Row heights used only until the open list can be measured.
const ROW = 36;
const ROW_WITH_DESCRIPTION = 54;

/** A drop-down list drawn by the page, so it looks the same in every window and theme. */
export function Select({ id, label, value, options, onChange, disabled, className, icon }: SelectProps) {
  // The layer the open list is put in, found from the control as it opens; null while closed.
  const [host, setHost] = useState<Element | null>(null);
  const open = host !== null;
  const [active, setActive] = useState(-1);
  const [placement, setPlacement] = useState<ListPlacement | null>(null);
  const typed = useRef<TypeAhead | null>(null);
  const control = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);

  const selected = options.findIndex((o) => o.value === value);
  const off = disabled || options.length === 0;
  const withDescriptions = options.some((o) => o.description);
  const listId = `${id}-list`;

  const place = useCallback(() => {
    const box = control.current?.getBoundingClientRect();
    if (!box) return;
    // The whole list with its borders, also while a smaller height clips it.
    const el = list.current;
    const measured = el ? el.scrollHeight + el.offsetHeight - el.clientHeight : 0;
    const estimate = options.length * (withDescriptions ? ROW_WITH_DESCRIPTION : ROW) + 12;
    setPlacement(
      placeList(
        { left: box.left, top: box.top, bottom: box.bottom, width: box.width },
        { width: window.innerWidth, height: window.innerHeight },
        measured > 0 ? measured : estimate,
        withDescriptions,
      ),
    );
  }, [options.length, withDescriptions]);

  const openList = (activeIndex?: number) => {
    typed.current = null;
    setActive(activeIndex ?? (selected >= 0 ? selected : 0));
    setHost(layerHost(control.current));
  };
  const close = () => setHost(null);
  const choose = (index: number) => {
    setHost(null);
    const option = options[index];
    if (option && option.value !== value) onChange(option.value);
  };

  useLayoutEffect(() => {
    if (open) place();
  }, [open, place]);

  useEffect(() => {
    if (!open) return;
    const onScroll = (event: Event) => {
      if (list.current && event.target instanceof Node && list.current.contains(event.target)) return;
      place();
    };
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node;
      if (control.current?.contains(target) || list.current?.contains(target)) return;
      setHost(null);
    };
    window.addEventListener("resize", place);
    window.addEventListener("scroll", onScroll, true);
    document.addEventListener("pointerdown", onPointer, true);
    return () => {
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", onScroll, true);
      document.removeEventListener("pointerdown", onPointer, true);
    };
  }, [open, place]);

  useEffect(() => {
    if (!open || active < 0) return;
    document.getElementById(`${id}-opt-${active}`)?.scrollIntoView?.({ block: "nearest" });
  }, [open, active, id]);

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (off) return;
    const last = options.length - 1;
    const now = performance.now();
    switch (event.key) {
      case "ArrowDown":
      case "ArrowUp": {
        event.preventDefault();
        if (!open) return openList();
        const step = event.key === "ArrowDown" ? 1 : -1;
        setActive((a) => Math.max(0, Math.min(last, a + step)));
        return;
      }
      case "Home":
      case "End":
        event.preventDefault();
        if (!open) return openList(event.key === "Home" ? 0 : last);
        setActive(event.key === "Home" ? 0 : last);
        return;
      case "Enter":
        event.preventDefault();
        if (open && active >= 0) choose(active);
        else if (!open) openList();
        return;
      case "Escape":
        if (open) {
          event.preventDefault();
          event.stopPropagation();
          close();
        }
        return;
      case "Tab":
        close();
        return;
    }
    if (event.key === " " && !typeAheadPending(typed.current, now)) {
      event.preventDefault();
      if (open && active >= 0) choose(active);
      else if (!open) openList();
      return;
    }
    if (event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey) {
      event.preventDefault();
      const current = open ? active : selected;
      const result = typeAhead(
        options.map((o) => o.label),
        current,
        typed.current,
        event.key,
        now,
      );
      typed.current = result.state;
      if (result.match !== null) {
        setActive(result.match);
        setHost(layerHost(control.current));
      }
    }
  };

  const shown = selected >= 0 ? options[selected] : null;
  let layer: ReactNode = null;
  if (open) {
    const style = placement
      ? { left: placement.left, top: placement.top, width: placement.width, maxHeight: placement.maxHeight }
      : { visibility: "hidden" as const };
    layer = createPortal(
      <div
        ref={list}
        id={listId}
        role="listbox"
        aria-labelledby={label ? undefined : id}
        aria-label={label}
        className={`select-list${placement?.above ? " select-list-above" : ""}`}
        style={style}
        onMouseDown={(e) => e.preventDefault()}
      >
        {options.map((option, index) => (
          <div
            key={option.value}
            id={`${id}-opt-${index}`}
            role="option"
            aria-selected={index === selected}
            className={`select-option${index === selected ? " is-selected" : ""}${index === active ? " is-active" : ""}`}
            onMouseMove={() => index !== active && setActive(index)}
            onClick={() => choose(index)}
          >
            <span className="select-option-text">
              <span className="select-option-label">{option.label}</span>
              {option.description ? <span className="select-option-description">{option.description}</span> : null}
            </span>
            {index === selected ? <Icon name="check" size={16} className="select-check" /> : null}
          </div>
        ))}
      </div>,
      host,
    );
  }

  return (
    <>
      <button
        ref={control}
        id={id}
        type="button"
        role="combobox"
        aria-label={label}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={listId}
        aria-activedescendant={open && active >= 0 ? `${id}-opt-${active}` : undefined}
        disabled={off}
        className={`select-control${className ? ` ${className}` : ""}`}
        onClick={() => (open ? close() : openList())}
        onKeyDown={onKeyDown}
        onBlur={close}
      >
        {icon ? <Icon name={icon} size={16} className="select-icon" /> : null}
        <span className="select-value">{shown ? shown.label : translate("Choose…")}</span>
        <Icon name="chevron" size={14} className="select-chevron" />
      </button>
      {layer}
    </>
  );
}
