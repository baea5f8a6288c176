import { FilmSlate } from '@phosphor-icons/react';
import { useQuery } from '@tanstack/react-query';
import { collectionKeys, getCollection } from '../../client/collections';
import { useRouteParams } from '../../shell/navigator';
import { QueryBlock } from '../../shell/QueryBlock';
import { Screen } from '../../shell/Screen';
import { ScreenHeader } from '../../shell/ScreenHeader';
import { colors, fonts, spacing, type } from '../../shell/theme';
import { shownText } from './collectionRules';
import { CollectionRow } from './CollectionRow';
import { COLLECTION_TEXTS } from './texts';

function EmptyView() {
  return (
    <div
      style={{
        flex: 1,
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        gap: spacing.md,
      }}
    >
      <FilmSlate size={44} color={colors.muted} aria-hidden="true" />
      <p style={{ margin: 0, color: colors.muted, fontFamily: fonts.regular }}>{COLLECTION_TEXTS.empty}</p>
    </div>
  );
}

export function CollectionScreen() {
  const id = useRouteParams().id ?? '';
  const collection = useQuery({ queryKey: collectionKeys.collection(id), queryFn: () => getCollection(id) });
  const record = collection.isError ? undefined : collection.data;
  return (
    <Screen>
      <div style={{ display: 'flex', flexDirection: 'column', height: '100%' }}>
        {/* Shown also while loading and on failure, with the default name until a record is there. */}
        <ScreenHeader
          heading={record ? (shownText(record.name) ?? '') : COLLECTION_TEXTS.defaultName}
          headingFromService={record !== undefined}
          headingSize={type.title}
          minHeight={62}
          padding={`0 ${spacing.sm}px`}
        />
        <div style={{ flex: 1, minHeight: 0, overflowY: 'auto', display: 'flex', flexDirection: 'column' }}>
          <QueryBlock query={collection}>
            {(data) =>
              data.items.length > 0 ? (
                <ul
                  style={{
                    listStyle: 'none',
                    margin: 0,
                    padding: `${spacing.md}px ${spacing.md}px ${spacing.xxl}px`,
                    display: 'flex',
                    flexDirection: 'column',
                    gap: spacing.sm,
                  }}
                >
                  {data.items.map((item, index) => (
                    <li key={index}>
                      <CollectionRow item={item} />
                    </li>
                  ))}
                </ul>
              ) : (
                <EmptyView />
              )
            }
          </QueryBlock>
        </div>
      </div>
    </Screen>
  );
}
