import { Funnel } from '@phosphor-icons/react';
import { Pressable } from '../../shell/Pressable';
import { TabHeading } from '../../shell/ScreenHeader';
import { SearchField } from '../../shell/SearchField';
import { colors, fonts, radius, spacing } from '../../shell/theme';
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
      <TabHeading>{SEARCH_TEXTS.heading}</TabHeading>
      <SearchField
        size="large"
        value={typed}
        onChange={onType}
        onSubmit={onSubmit}
        placeholder={SEARCH_TEXTS.inputPlaceholder}
        label={SEARCH_TEXTS.inputLabel}
        clearLabel={SEARCH_TEXTS.clearInput}
        inputClassName="cinavo-search-input"
      />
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
