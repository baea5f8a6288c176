import { MagnifyingGlass, X } from '@phosphor-icons/react';
import type { CSSProperties } from 'react';
import { Pressable } from './Pressable';
import { colors, fonts, radius, spacing } from './theme';

// `large` stands alone under a heading; `compact` shares a row with one and grows into it.
const SIZES = {
  large: {
    box: { minHeight: 52, padding: `0 ${spacing.md}px`, gap: spacing.sm },
    input: { fontSize: 16 },
    clearIcon: 20,
  },
  compact: {
    box: { flex: 1, minWidth: 200, minHeight: 48, padding: `0 ${spacing.sm}px`, gap: spacing.xs },
    input: { fontSize: 14, textAlign: 'right' },
    clearIcon: 18,
  },
} satisfies Record<string, { box: CSSProperties; input: CSSProperties; clearIcon: number }>;

interface SearchFieldProps {
  value: string;
  onChange: (text: string) => void;
  placeholder: string;
  label: string;
  clearLabel: string;
  size: keyof typeof SIZES;
  // Enter submits, except while an input method is composing; the key then reads "search".
  onSubmit?: () => void;
  inputClassName?: string;
}

// A text field with a magnifier before it and, once there is text, a button that empties it.
export function SearchField({
  value,
  onChange,
  placeholder,
  label,
  clearLabel,
  size,
  onSubmit,
  inputClassName,
}: SearchFieldProps) {
  const sized = SIZES[size];
  return (
    <div
      style={{
        ...sized.box,
        background: colors.surface,
        border: `1px solid ${colors.border}`,
        borderRadius: radius.control,
        boxSizing: 'border-box',
        display: 'flex',
        alignItems: 'center',
      }}
    >
      <MagnifyingGlass size={20} color={colors.muted} aria-hidden="true" />
      <input
        type="text"
        enterKeyHint={onSubmit ? 'search' : undefined}
        autoComplete="off"
        autoCorrect="off"
        autoCapitalize="off"
        spellCheck={false}
        value={value}
        placeholder={placeholder}
        aria-label={label}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={
          onSubmit
            ? (event) => {
                if (event.key === 'Enter' && !event.nativeEvent.isComposing) onSubmit();
              }
            : undefined
        }
        className={inputClassName}
        style={{
          flex: 1,
          minWidth: 0,
          background: 'none',
          border: 'none',
          outline: 'none',
          color: colors.text,
          fontFamily: fonts.regular,
          ...sized.input,
        }}
      />
      {value !== '' ? (
        <Pressable
          aria-label={clearLabel}
          onPress={() => onChange('')}
          style={{
            width: 44,
            height: 44,
            flexShrink: 0,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          <X size={sized.clearIcon} color={colors.muted} aria-hidden="true" />
        </Pressable>
      ) : null}
    </div>
  );
}
