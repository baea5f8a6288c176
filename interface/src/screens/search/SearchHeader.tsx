import { Funnel, MagnifyingGlass, X } from '@phosphor-icons/react';
import { Pressable } from '../../shell/Pressable';
import { colors, fonts, radius, spacing, type } from '../../shell/theme';
import { SEARCH_TEXTS } from './texts';

const persianDigits = new Intl.NumberFormat('fa-IR', { useGrouping: false });

interface SearchHeaderProps {
  typed: string;
  onType: (text: string) => void;
  onSubmit: () => void;
  activeFilters: number;
  onOpenFilters: () => void;
}

export function SearchHeader({ typed, onType, onSubmit, activeFilters, onOpenFilters }: SearchHeaderProps) {
  return (
    <header style={{ padding: spacing.md, display: 'flex', flexDirection: 'column', gap: spacing.md, flexShrink: 0 }}>
      <h1 style={{ margin: 0, color: colors.text, fontFamily: fonts.bold, fontSize: type.heading }}>
        {SEARCH_TEXTS.heading}
      </h1>
      <div
        style={{
          minHeight: 52,
          padding: `0 ${spacing.md}px`,
          background: colors.surface,
          border: `1px solid ${colors.border}`,
          borderRadius: radius.control,
          boxSizing: 'border-box',
          display: 'flex',
          alignItems: 'center',
          gap: spacing.sm,
        }}
      >
        <MagnifyingGlass size={20} color={colors.muted} aria-hidden="true" />
        <input
          type="text"
          enterKeyHint="search"
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          value={typed}
          placeholder={SEARCH_TEXTS.inputPlaceholder}
          aria-label={SEARCH_TEXTS.inputLabel}
          onChange={(event) => onType(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && !event.nativeEvent.isComposing) onSubmit();
          }}
          className="cinavo-search-input"
          style={{
            flex: 1,
            minWidth: 0,
            background: 'none',
            border: 'none',
            outline: 'none',
            color: colors.text,
            fontFamily: fonts.regular,
            fontSize: 16,
          }}
        />
        {typed !== '' ? (
          <Pressable
            aria-label={SEARCH_TEXTS.clearInput}
            onPress={() => onType('')}
            style={{
              width: 44,
              height: 44,
              flexShrink: 0,
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
            }}
          >
            <X size={20} color={colors.muted} aria-hidden="true" />
          </Pressable>
        ) : null}
      </div>
      <Pressable
        aria-label={SEARCH_TEXTS.filtersButtonLabel}
        onPress={onOpenFilters}
        style={{
          minHeight: 48,
          padding: `0 ${spacing.sm}px`,
          border: `1px solid ${colors.border}`,
          borderRadius: radius.control,
          background: colors.surface,
          boxSizing: 'border-box',
          display: 'flex',
          alignItems: 'center',
          gap: spacing.xs,
        }}
      >
        <Funnel size={20} color={colors.brandLight} aria-hidden="true" />
        <span style={{ flex: 1, color: colors.text, fontFamily: fonts.bold, textAlign: 'start' }}>
          {SEARCH_TEXTS.filtersButton}
        </span>
        {activeFilters > 0 ? (
          <span
            data-testid="filter-badge"
            style={{
              minWidth: 26,
              padding: `2px ${spacing.xs}px`,
              boxSizing: 'border-box',
              borderRadius: radius.pill,
              background: colors.brand,
              color: colors.text,
              fontFamily: fonts.bold,
              textAlign: 'center',
            }}
          >
            {persianDigits.format(activeFilters)}
          </span>
        ) : null}
      </Pressable>
    </header>
  );
}
